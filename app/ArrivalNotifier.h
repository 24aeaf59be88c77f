#pragma once

#include "platform/DesktopNotifications.h"

#include <QObject>
#include <functional>
#include <map>

class MessageStore;
class Settings;
struct MessageRecord;

// The desktop notification of an arrival: one notice per check that found new messages, with the
// newest one's date, time and first line, and the action 表示 (or a click on the notice) showing
// that message in the main window. "Notify" 0 raises none; "Alarm" has no say in it.
class ArrivalNotifier final : public QObject {
    Q_OBJECT
public:
    static inline const QString kSummary = QStringLiteral("Vorlix: 新着メッセージ");

    ArrivalNotifier(DesktopNotifications& notifications, const Settings& settings, const MessageStore& store,
                    std::function<void(qint32 number)> showMessage, QObject* parent = nullptr);

    // A check found `count` new messages, the newest numbered `newest`.
    void announce(int count, qint32 newest);

    // The notice for `count` arrivals whose newest is `newest`.
    static DesktopNotifications::Notice noticeFor(int count, const MessageRecord& newest);

private:
    DesktopNotifications& notifications_;
    const Settings& settings_;
    const MessageStore& store_;
    std::function<void(qint32)> showMessage_;
    std::map<quint32, qint32> shownFor_; // a notice's id, and the message its 表示 shows
};
