#pragma once

#include <QDateTime>

// Minutes east of UTC at `when` (for a local date and time, the offset of the local zone then).
int minutesEastOfUtc(const QDateTime& when);
