#pragma once

#include <QDateTime>
#include <QTimeZone>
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

// The system's clock in the local time zone as it was when the clock was made. Reading the local
// time otherwise makes the C library look at the zone's file again at every reading; a program that
// stamps thousands of pages takes the zone once, and a change of the machine's zone reaches it at
// its next start. The zone's offset from UTC is kept for the stretch of time it holds (up to the
// zone's next transition), so a reading is the system's time plus that offset. For one thread.
class FixedZoneClock final : public Clock {
public:
    FixedZoneClock() : zone_(QTimeZone::systemTimeZone()) {}
    QDateTime now() const override;
    void sleep(std::chrono::milliseconds duration) override;

    // The offset of `zone` at `msecs` since the epoch, and the stretch [from, until) of UTC
    // milliseconds in which the zone keeps it.
    struct Offset {
        int seconds = 0;
        qint64 from = 0, until = 0;
    };
    static Offset offsetAt(const QTimeZone& zone, qint64 msecs);

private:
    QTimeZone zone_;
    mutable Offset offset_; // empty until the first reading
};
