#include "app/ArrivalNotifier.h"

#include "settings/Settings.h"
#include "store/MessageRecord.h"
#include "store/MessageStore.h"

#include <QRegularExpression>
#include <algorithm>

ArrivalNotifier::ArrivalNotifier(DesktopNotifications& notifications, const Settings& settings,
                                 const MessageStore& store, std::function<void(qint32)> showMessage, QObject* parent)
    : QObject(parent), notifications_(notifications), settings_(settings), store_(store),
      showMessage_(std::move(showMessage)) {
    connect(&notifications_, &DesktopNotifications::actionInvoked, this, [this](quint32 id, const QString& key) {
        const auto it = shownFor_.find(id);
        if (it == shownFor_.end() || (key != u"default" && key != u"show"))
            return;
        if (showMessage_)
            showMessage_(it->second);
    });
}

DesktopNotifications::Notice ArrivalNotifier::noticeFor(int count, const MessageRecord& newest) {
    // The first line of the page as the list would begin it: up to a line end, without the blanks
    // that fill the card's slot.
    QString text = newest.trimmedText();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (end >= 0)
        text.truncate(end);
    const QString stamp = QStringLiteral("%1/%2/%3 %4:%5")
                              .arg(newest.fullYear())
                              .arg(newest.Month, 2, 10, QLatin1Char('0'))
                              .arg(newest.Day, 2, 10, QLatin1Char('0'))
                              .arg(newest.Hour)
                              .arg(newest.Minute, 2, 10, QLatin1Char('0'));
    QString body = stamp + u' ' + text;
    if (count > 1)
        body = QStringLiteral("新着メッセージ %1件\n").arg(count) + body;
    return {kSummary, body, QStringLiteral("org.vorlix.Vorlix"),
            {QStringLiteral("default"), QStringLiteral("表示"), QStringLiteral("show"), QStringLiteral("表示")}};
}

void ArrivalNotifier::announce(int count, qint32 newest) {
    if (settings_.Notify != 1 || count <= 0)
        return;
    const auto table = store_.MessageTable.begin();
    const auto onCard = table + std::clamp<int>(store_.MessageCount, 0, static_cast<int>(store_.MessageTable.size()));
    const auto record =
        std::find_if(table, onCard, [newest](const MessageRecord& r) { return r.MessageNumber == newest; });
    // The newest page left the card before the list was read again: nothing to show.
    if (record == onCard)
        return;
    notifications_.notify(noticeFor(count, *record), [this, newest](quint32 id) {
        // The ids of notices long closed are let go; the desktop keeps a few at most.
        if (shownFor_.size() >= 64)
            shownFor_.erase(shownFor_.begin());
        shownFor_[id] = newest;
    });
}
