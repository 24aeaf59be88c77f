#include "platform/UtcOffset.h"

#include <ctime>

// For a local date and time, read from localtime_r at the instant the date and time give: QDateTime
// asks mktime, which makes the C library look at the zone file again (a stat of /etc/localtime) at
// every call, a third of the composing of a mail. localtime_r goes by the zone as the program last
// loaded it, which Qt's own readings of the local time keep up to date.
int minutesEastOfUtc(const QDateTime& when) {
    if (when.timeSpec() == Qt::LocalTime) {
        const std::time_t asUtc = QDateTime(when.date(), when.time(), Qt::UTC).toSecsSinceEpoch();
        std::tm local{};
        // The offset at the instant the date and time would be in UTC, then at the instant that
        // offset gives: the two differ only within hours of a change of the clocks.
        if (localtime_r(&asUtc, &local)) {
            const std::time_t instant = asUtc - local.tm_gmtoff;
            if (localtime_r(&instant, &local))
                return static_cast<int>(local.tm_gmtoff / 60);
        }
    }
    return when.offsetFromUtc() / 60;
}
