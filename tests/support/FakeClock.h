#pragma once

#include "platform/Clock.h"

#include <vector>

// A clock whose time the test sets; pauses advance it instead of waiting.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 20), QTime(10, 30)))
        : now_(std::move(start)) {}
    QDateTime now() const override { return now_; }
    void sleep(std::chrono::milliseconds duration) override {
        sleeps.push_back(duration);
        now_ = now_.addMSecs(duration.count());
    }
    void set(QDateTime t) { now_ = std::move(t); }

    std::vector<std::chrono::milliseconds> sleeps;

private:
    QDateTime now_;
};
