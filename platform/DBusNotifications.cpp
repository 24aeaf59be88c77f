/*
 * Shows notices over D-Bus and passes back the clicks on them. notify() sends a notice without
 * waiting; the id in the reply goes into ours_ and then to the caller's callback. That set links
 * the two directions: a click is passed on only while its id is there, and a closing report takes
 * the id out. Without a connected bus nothing is subscribed or sent.
 */
#include "platform/DBusNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DBusNotifications::DBusNotifications(const QDBusConnection& bus, QObject* parent)
    : DesktopNotifications(parent), bus_(bus) {
    if (!bus_.isConnected())
        return;
    // The service reports to every client: only the notices this program showed count.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(quint32, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(quint32, quint32)));
}

QString DBusNotifications::escapedBody(const QString& text) { return text.toHtmlEscaped(); }

void DBusNotifications::notify(const Notice& notice, std::function<void(quint32 id)> shown) {
    if (!bus_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop finds the program's name and icon through its menu entry.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.vorlix.Vorlix"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // The order and the integer types form the signature the service expects: 0 replaces no
    // earlier notice, and -1 leaves the display time to the desktop.
    call << QStringLiteral("Vorlix") << quint32(0) << notice.icon << notice.summary << escapedBody(notice.body)
         << notice.actions << hints << qint32(-1);
    // No activation of a service that is not running: a desktop without one shows nothing.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, shown = std::move(shown)] {
                const QDBusPendingReply<quint32> reply = *watcher;
                // Deleted later and not at once, because this runs inside the watcher's own
                // signal.
                watcher->deleteLater();
                if (reply.isError())
                    return;
                // The id is noted before the callback runs, so a click counts from then on.
                ours_.insert(reply.value());
                if (shown)
                    shown(reply.value());
            });
}

void DBusNotifications::onActionInvoked(quint32 id, const QString& key) {
    if (ours_.count(id))
        emit actionInvoked(id, key);
}

// An id not in the set belongs to another program's notice, and erasing it changes nothing.
void DBusNotifications::onClosed(quint32 id, quint32) { ours_.erase(id); }
