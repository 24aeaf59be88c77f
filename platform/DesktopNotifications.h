#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The desktop's notifications: a short message beside the desktop's other ones, with actions the
// user can click. Where no notification service answers, nothing is shown and nothing is said.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopNotifications() override = default;

    struct Notice {
        QString summary;
        QString body; // plain text
        QString icon; // the icon's name in the desktop's theme
        // Pairs of an action's key and its caption; the key "default" is a click on the notice itself.
        QStringList actions;
    };

    // Shows a notice; `shown` gets the notice's id once the service has taken it (never when none did).
    virtual void notify(const Notice& notice, std::function<void(quint32 id)> shown) = 0;

signals:
    // The user chose an action of a notice this program showed.
    void actionInvoked(quint32 id, const QString& key);
};
