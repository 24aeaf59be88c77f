#pragma once

#include "platform/Clock.h"

#include <mutex>
#include <thread>
#include <vector>

// A clock whose time the test sets; pauses advance it instead of waiting.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 20), QTime(10, 30)))
        : now_(std::move(start)) {}
    // The card's thread sleeps its pauses here while the window thread reads the time.
    QDateTime now() const override {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    void sleep(std::chrono::milliseconds duration) override {
        {
            const std::lock_guard lock(mutex_);
            sleeps.push_back(duration);
            now_ = now_.addMSecs(duration.count());
        }
        if (realPause.count() > 0)
            std::this_thread::sleep_for(realPause);
    }
    void set(QDateTime t) {
        const std::lock_guard lock(mutex_);
        now_ = std::move(t);
    }

    std::vector<std::chrono::milliseconds> sleeps;
    // How long each pause really takes, for tests that must catch the card's thread in the middle of
    // a sequence; none by default.
    std::chrono::milliseconds realPause{0};

private:
    mutable std::mutex mutex_;
    QDateTime now_;
};
