#include "platform/Clock.h"

#include <limits>
#include <thread>

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

QDateTime FixedZoneClock::now() const {
    // A machine whose zone cannot be told reads the local time as the C library gives it; a zone
    // whose transitions are not known is asked at every reading.
    if (!zone_.isValid())
        return QDateTime::currentDateTime();
    if (!zone_.hasTransitions())
        return QDateTime::currentDateTimeUtc().toTimeZone(zone_);
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    if (msecs < offset_.from || msecs >= offset_.until)
        offset_ = offsetAt(zone_, msecs);
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offset_.seconds);
}

FixedZoneClock::Offset FixedZoneClock::offsetAt(const QTimeZone& zone, qint64 msecs) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    Offset offset;
    offset.seconds = zone.offsetFromUtc(at);
    // The stretch runs from the last transition at or before `at` to the next one after it; a zone
    // with none on a side keeps its offset for ever on that side.
    const QTimeZone::OffsetData previous = zone.previousTransition(at.addMSecs(1));
    offset.from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch()
                                           : std::numeric_limits<qint64>::min();
    const QTimeZone::OffsetData next = zone.nextTransition(at);
    offset.until = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    return offset;
}

void FixedZoneClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
