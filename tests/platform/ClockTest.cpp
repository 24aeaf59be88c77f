#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

qint64 utcMsecs(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch();
}

// The offset the clock keeps, and the stretch it keeps it for: up to the zone's next transition and
// back to its last one, for ever in a zone without transitions.
TEST(FixedZoneClock, KeepsAnOffsetOnlyBetweenTheZonesTransitions) {
    constexpr qint64 kMin = std::numeric_limits<qint64>::min(), kMax = std::numeric_limits<qint64>::max();
    // Los Angeles went to summer time at 2026-03-08 10:00 UTC and back at 2026-11-01 09:00 UTC.
    const qint64 spring = utcMsecs(2026, 3, 8, 10, 0, 0), autumn = utcMsecs(2026, 11, 1, 9, 0, 0);
    const struct {
        const char* zone;
        qint64 at;
        int seconds;
        qint64 from, until; // 0: a transition outside the year, not checked
    } cases[] = {
        {"America/Los_Angeles", spring - 1, -8 * 3600, 0, spring},
        {"America/Los_Angeles", spring, -7 * 3600, spring, autumn},
        {"America/Los_Angeles", autumn - 1, -7 * 3600, spring, autumn},
        {"America/Los_Angeles", autumn, -8 * 3600, autumn, 0},
        {"Asia/Tokyo", utcMsecs(2026, 12, 20, 12, 0, 0), 9 * 3600, 0, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.at));
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        const FixedZoneClock::Offset offset = FixedZoneClock::offsetAt(zone, c.at);
        EXPECT_EQ(offset.seconds, c.seconds);
        EXPECT_LE(offset.from, c.at);
        EXPECT_GT(offset.until, c.at);
        if (c.from != 0) {
            EXPECT_EQ(offset.from, c.from);
        }
        if (c.until != 0) {
            EXPECT_EQ(offset.until, c.until);
        }
        // Every moment of the stretch has that offset in the zone itself.
        for (const qint64 t : {offset.from, offset.until - 1}) {
            if (t != kMin && t != kMax - 1) {
                EXPECT_EQ(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)), c.seconds) << t;
            }
        }
    }
}

// A reading is the system's time in the clock's zone.
TEST(FixedZoneClock, ReadsTheSystemTimeInItsZone) {
    const FixedZoneClock clock;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QDateTime now = clock.now();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now.toMSecsSinceEpoch(), before);
    EXPECT_LE(now.toMSecsSinceEpoch(), after);
    EXPECT_EQ(now.offsetFromUtc(), QTimeZone::systemTimeZone().offsetFromUtc(now));
}

} // namespace
