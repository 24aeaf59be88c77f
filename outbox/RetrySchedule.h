#pragma once

#include <QDateTime>

#include <optional>

#include <chrono>

// When a delivery that failed for the moment is tried again: after the first failure 1 minute, then
// 2, 5, 10, 30, then every 30 minutes, until the delivery has waited `hours` since it was made; a
// time the peer names (Retry-After) moves the next try later, never earlier. The same schedule retries
// the outbox's own writes when the disk refuses them.
namespace retryschedule {

// The default of "MailRetryHours".
inline constexpr qint64 kDefaultHours = 48;

// The wait after the given number of failures (1 for the first).
std::chrono::minutes delayAfter(int failures);

// The next try after `failures` failures at `now`, no sooner than `notBefore` when it is valid; or
// nothing when that would be past `hours` (0 or less: the default) after `created`: given up.
std::optional<QDateTime> nextTry(const QDateTime& created, const QDateTime& now, int failures, qint64 hours,
                                 const QDateTime& notBefore = {});

} // namespace retryschedule
