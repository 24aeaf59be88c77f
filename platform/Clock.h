#pragma once

#include <QDateTime>
#include <chrono>

// The clock and the pauses of the program. Tests give a fake one, so "today" and the card's pauses
// are theirs to set.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    void sleep(std::chrono::milliseconds duration) override;
};
