#include "platform/Clock.h"

#include <thread>

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

QDateTime FixedZoneClock::now() const {
    // A machine whose zone cannot be told reads the local time as the C library gives it.
    return zone_.isValid() ? QDateTime::currentDateTimeUtc().toTimeZone(zone_) : QDateTime::currentDateTime();
}

void FixedZoneClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
