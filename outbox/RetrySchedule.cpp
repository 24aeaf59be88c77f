#include "outbox/RetrySchedule.h"

#include <algorithm>
#include <iterator>

namespace retryschedule {

std::chrono::minutes delayAfter(int failures) {
    static constexpr int kMinutes[] = {1, 2, 5, 10, 30};
    const int i = std::clamp(failures, 1, static_cast<int>(std::size(kMinutes))) - 1;
    return std::chrono::minutes(kMinutes[i]);
}

std::optional<QDateTime> nextTry(const QDateTime& created, const QDateTime& now, int failures, qint64 hours,
                                 const QDateTime& notBefore) {
    // A value that would give up at once is not what anyone means: it counts as the default.
    const qint64 limit = hours > 0 ? hours : kDefaultHours;
    QDateTime next = now.addSecs(std::chrono::seconds(delayAfter(failures)).count());
    if (notBefore.isValid() && notBefore > next)
        next = notBefore;
    if (next > created.addSecs(limit * 3600))
        return std::nullopt;
    return next;
}

} // namespace retryschedule
