// Desktop notifications of arrivals against a fake notification service on a private D-Bus session:
// what the call carries, the action 表示 bringing the window forward with the message selected, and
// nothing at all where no service answers.
#include "MainWindowRig.h"
#include "app/ArrivalNotifier.h"
#include "mainwindow/TrayIcon.h"
#include "platform/DBusNotifications.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The fake service: records each Notify call and answers with the next id.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName, icon, summary, body;
        quint32 replaces = 0;
        QStringList actions;
        QVariantMap hints;
        qint32 timeout = 0;
    };
    std::vector<Call> calls;
    quint32 nextId = 41;

public slots:
    quint32 Notify(const QString& appName, quint32 replaces, const QString& icon, const QString& summary,
                   const QString& body, const QStringList& actions, const QVariantMap& hints, qint32 timeout) {
        calls.push_back({appName, icon, summary, body, replaces, actions, hints, timeout});
        return ++nextId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

namespace {

// A private D-Bus session of its own, for as long as the object lives.
struct PrivateBus {
    QProcess daemon;
    QString address;
    QString skipReason;
    PrivateBus() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty()) {
            skipReason = QStringLiteral("dbus-daemon is not installed");
            return;
        }
        daemon.start(exe, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForReadyRead(10000)) {
            skipReason = QStringLiteral("no private D-Bus session could be started");
            return;
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address, name); }
};

// The service on the bus: its own connection, holding the service's name.
struct ServiceOnBus {
    FakeNotificationService service;
    QDBusConnection connection;
    explicit ServiceOnBus(const PrivateBus& bus) : connection(bus.connect(QStringLiteral("service"))) {
        EXPECT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    ~ServiceOnBus() { QDBusConnection::disconnectFromBus(QStringLiteral("service")); }
    // The user clicks an action of a notice.
    void click(quint32 id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        connection.send(signal);
    }
};

#define BUS_OR_SKIP(bus)                                                                                          \
    if (!(bus).skipReason.isEmpty())                                                                              \
    GTEST_SKIP() << (bus).skipReason.toStdString()

// The main window over a simulated card with the notifier wired as the program wires it.
struct NotifiedStation {
    MainWindowRig rig;
    QDBusConnection client;
    DBusNotifications notifications;
    std::unique_ptr<ArrivalNotifier> notifier;

    explicit NotifiedStation(const PrivateBus& bus)
        : client(bus.connect(QStringLiteral("client"))), notifications(client) {}
    ~NotifiedStation() { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }
    void start() {
        rig.start();
        notifier = std::make_unique<ArrivalNotifier>(notifications, rig.settings, rig.card.store, [this](qint32 n) {
            showMessageInWindow(*rig.window, n);
        });
        QObject::connect(rig.check.get(), &NewMessageCheck::messagesArrived, notifier.get(),
                         &ArrivalNotifier::announce);
    }
    void check() {
        rig.check->CheckNewMessages();
        ASSERT_TRUE(rig.card.settle());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.check->running(); }));
    }
};

TEST(ArrivalNotification, CarriesTheNewestPageAndItsActionShowsIt) {
    PrivateBus bus;
    BUS_OR_SKIP(bus);
    ServiceOnBus service(bus);
    NotifiedStation station(bus);
    station.rig.receive({QStringLiteral("already on the card")});
    station.start();
    station.rig.settings.Alarm = 0; // the notice does not depend on the dialog
    // Pages on the card at start-up raise none.
    QTest::qWait(200);
    EXPECT_TRUE(service.service.calls.empty());

    // One page: its date, time and text.
    const std::vector<qint32> first = station.rig.receive({QStringLiteral("至急 <b>本社</b> & 連絡")});
    station.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.service.calls.size() == size_t(1); }));
    const FakeNotificationService::Call& one = service.service.calls[0];
    EXPECT_EQ(one.appName, QStringLiteral("Vorlix"));
    EXPECT_EQ(one.summary, QStringLiteral("Vorlix: 新着メッセージ"));
    EXPECT_EQ(one.icon, QStringLiteral("org.vorlix.Vorlix"));
    // The page's text as text: the service's markup is escaped.
    EXPECT_EQ(one.body, QStringLiteral("2026/12/20 9:05 至急 &lt;b&gt;本社&lt;/b&gt; &amp; 連絡"));
    EXPECT_TRUE(one.actions.contains(QStringLiteral("default")));
    const qsizetype show = one.actions.indexOf(QStringLiteral("show"));
    ASSERT_GE(show, 0);
    EXPECT_EQ(one.actions.value(show + 1), QStringLiteral("表示"));
    EXPECT_EQ(one.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.vorlix.Vorlix"));

    // Three pages in one check: one notice that counts them, with the newest.
    const std::vector<qint32> three = station.rig.receive(
        {QStringLiteral("二通目"), QStringLiteral("三通目"), QStringLiteral("四通目 最新")});
    station.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.service.calls.size() == size_t(2); }));
    EXPECT_EQ(service.service.calls[1].body, QStringLiteral("新着メッセージ 3件\n2026/12/20 9:05 四通目 最新"));

    // The first page's 表示 while the window is minimized behind another one: the window comes
    // forward with that page selected.
    QWidget other;
    other.show();
    station.rig.window->showMinimized();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_NE(station.rig.messageList.ShownNumber, first[0]);
    service.click(42, QStringLiteral("show"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == station.rig.window.get(); }));
    EXPECT_FALSE(station.rig.window->isMinimized());
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.rig.messageList.ShownNumber == first[0]; }));
    EXPECT_EQ(station.rig.list()->currentRow(), station.rig.messageList.FindMessageLine(first[0]));
    // A click on the notice itself does the same; an id the program never showed does nothing.
    service.click(43, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.rig.messageList.ShownNumber == three[2]; }));
    service.click(7, QStringLiteral("show"));
    QTest::qWait(100);
    EXPECT_EQ(station.rig.messageList.ShownNumber, three[2]);
}

TEST(ArrivalNotification, NotifyOffOrNoServiceRaisesNothing) {
    PrivateBus bus;
    BUS_OR_SKIP(bus);
    {
        ServiceOnBus service(bus);
        NotifiedStation station(bus);
        station.start();
        station.rig.settings.Notify = 0;
        station.rig.receive({QStringLiteral("quiet")});
        station.check();
        QTest::qWait(200);
        EXPECT_TRUE(service.service.calls.empty());
        // The designed announcement still runs.
        EXPECT_EQ(station.rig.sound.plays, 1);
    }
    // No service on the bus: the check goes on as designed and nothing waits or fails.
    NotifiedStation station(bus);
    station.start();
    station.rig.receive({QStringLiteral("no one listens")});
    station.check();
    EXPECT_EQ(station.rig.sound.plays, 1);
    QTest::qWait(200);
    EXPECT_FALSE(station.rig.check->running());
}

} // namespace

#include "NotificationTest.moc"
