/*
 * Turns Qt's offset in seconds into minutes: 19800 becomes 330.
 */
#include "platform/UtcOffset.h"

int minutesEastOfUtc(const QDateTime& when) {
    return when.offsetFromUtc() / 60;
}
