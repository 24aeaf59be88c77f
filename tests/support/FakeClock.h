#pragma once

#include "platform/Clock.h"

#include <atomic>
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
            sleeps_.push_back(duration);
            now_ = now_.addMSecs(duration.count());
        }
        if (const std::chrono::milliseconds pause = realPause; pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    void set(QDateTime t) {
        const std::lock_guard lock(mutex_);
        now_ = std::move(t);
    }

    // The pauses slept so far. The card's thread adds to them while the window thread looks, so they
    // are read and emptied under the clock's lock.
    std::vector<std::chrono::milliseconds> sleeps() const {
        const std::lock_guard lock(mutex_);
        return sleeps_;
    }
    void clearSleeps() {
        const std::lock_guard lock(mutex_);
        sleeps_.clear();
    }

    // How long each pause really takes, for tests that must catch the card's thread in the middle of
    // a sequence; none by default. Set by the test while the card's thread may be pausing.
    std::atomic<std::chrono::milliseconds> realPause{std::chrono::milliseconds(0)};

private:
    mutable std::mutex mutex_;
    QDateTime now_;
    std::vector<std::chrono::milliseconds> sleeps_;
};
