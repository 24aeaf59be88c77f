#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <set>

// Notifications through the service org.freedesktop.Notifications on the session bus. The call does
// not wait: a bus without the service (or no session bus at all) shows nothing.
class DBusNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    // `bus` is the session bus unless a test gives one of its own.
    explicit DBusNotifications(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    void notify(const Notice& notice, std::function<void(quint32 id)> shown) override;

    // The service's markup in a body (where it reads markup) is escaped: a page shows as its text.
    static QString escapedBody(const QString& text);

private slots:
    void onActionInvoked(quint32 id, const QString& key);
    void onClosed(quint32 id, quint32 reason);

private:
    QDBusConnection bus_;
    std::set<quint32> ours_; // the notices shown by this program and not closed yet
};
