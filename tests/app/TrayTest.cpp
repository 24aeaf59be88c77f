// The tray icon: its tip counts the unread messages, and with "CloseToTray" the main window closes
// into the tray where the desktop has one, and the tray's 終了 runs the shutdown. Offscreen there is
// no tray and that part reports itself skipped; its run is tray_on_virtual_display, on Xvfb with a
// private session bus whose tray is the test's own, where Qt puts the icon over D-Bus.
#include "MainWindowRig.h"
#include "app/DesktopIntegration.h"
#include "mainwindow/TrayIcon.h"
#include "platform/DesktopNotifications.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QListWidget>
#include <QMutex>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The desktop's tray as Qt looks for it on the session bus: the watcher the icons register with. It
// answers from a thread of its own, since Qt asks it with blocking calls from the window thread.
class FakeStatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        const QMutexLocker lock(&mutex);
        return registered;
    }
    mutable QMutex mutex;
    QStringList registered; // the icons' services
public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        const QMutexLocker lock(&mutex);
        registered << service;
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

// The watcher on the session bus, when there is one of the test's own (the tray's run).
struct TrayHost {
    QThread thread;
    FakeStatusNotifierWatcher watcher;
    bool registered = false;
    TrayHost() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        thread.start();
        watcher.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &watcher,
            [this] {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"));
                registered = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                             bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~TrayHost() {
        thread.quit();
        thread.wait();
    }
    static TrayHost& instance() {
        static TrayHost host;
        return host;
    }
};

// Whether the desktop has a tray (offscreen has none). The watcher is on the bus before Qt first
// looks, which it does once.
bool desktopHasTray() {
    (void)TrayHost::instance();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Notifications that nobody shows: the tray's tests are not about them.
struct SilentNotifications final : DesktopNotifications {
    void notify(const Notice&, std::function<void(quint32)>) override {}
};

struct TrayStation {
    MainWindowRig rig;
    SilentNotifications notifications;
    std::unique_ptr<DesktopIntegration> desktop;

    // Pages on the card before the start: unread ones with these texts, oldest first.
    explicit TrayStation(const std::vector<QString>& unread) {
        // Qt looks for the tray once, when the first icon is made.
        (void)TrayHost::instance();
        std::vector<SimCardRig::Page> pages;
        for (const QString& t : unread)
            pages.push_back({t, 0x00});
        rig.card.receive(pages);
    }
    void start() {
        rig.start();
        desktop = std::make_unique<DesktopIntegration>(DesktopIntegration::Parts{
            *rig.window, *rig.lifecycle, *rig.check, rig.settings, rig.card.store, rig.card.drives, &notifications});
        desktop->startupEnded();
    }
    QString tip() {
        QCoreApplication::processEvents();
        return desktop->tray().toolTip();
    }
};

TEST(Tray, TheTipCountsTheUnreadMessages) {
    TrayStation s({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    s.start();
    // The newest is shown at start and so read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.tip() == QStringLiteral("未読 2件"); }));
    s.rig.clickLine(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.tip() == QStringLiteral("未読 1件"); }));
    // A page arrives: the check shows it (and so reads it); the older unread one stays counted.
    s.rig.card.receive({{QStringLiteral("四"), 0x00}});
    s.rig.check->CheckNewMessages();
    ASSERT_TRUE(s.rig.card.settle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.rig.check->running(); }));
    ASSERT_TRUE(s.rig.card.settle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.tip() == QStringLiteral("未読 1件"); }));
    s.rig.clickLine(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.tip() == QStringLiteral("未読 0件"); }));
    EXPECT_EQ(TrayIcon::tipFor(12), QStringLiteral("未読 12件"));
}

TEST(Tray, WithoutATrayCloseToTrayEndsAsDesigned) {
    if (desktopHasTray())
        GTEST_SKIP() << "this desktop has a tray";
    TrayStation s({QStringLiteral("一")});
    s.start();
    s.rig.settings.CloseToTray = 1; // after the start-up, which reads the options
    EXPECT_FALSE(s.desktop->tray().shown());
    QSignalSpy closing(s.rig.window.get(), &frmMain::closing);
    s.rig.window->close();
    // Nothing could bring a hidden window back: the close ends the program.
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(s.rig.window->isVisible());
}

TEST(Tray, TheWindowClosesIntoTheTrayAndTheTraysEndRunsTheShutdown) {
    if (!desktopHasTray())
        GTEST_SKIP() << "no tray on this platform (offscreen); the tray's run is tray_on_virtual_display";
    TrayStation s({QStringLiteral("一"), QStringLiteral("二")});
    s.start();
    s.rig.settings.CloseToTray = 1; // after the start-up, which reads the options
    ASSERT_TRUE(s.desktop->tray().shown());
    QSignalSpy closing(s.rig.window.get(), &frmMain::closing);
    s.rig.window->close();
    // In the tray: hidden, not ended; the check goes on.
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(s.rig.window->isVisible());
    EXPECT_TRUE(s.rig.check->Timer1->isActive());
    s.rig.card.receive({{QStringLiteral("留守中"), 0x00}});
    s.rig.check->CheckNewMessages();
    ASSERT_TRUE(s.rig.card.settle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.rig.check->running(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rig.lines().last().contains(QStringLiteral("留守中")); }));
    // A click on the icon (the tray asks the icon to activate) brings the window back.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TrayHost::instance().watcher.items().isEmpty(); }));
    QDBusMessage click = QDBusMessage::createMethodCall(TrayHost::instance().watcher.items().last(),
                                                        QStringLiteral("/StatusNotifierItem"),
                                                        QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QStringLiteral("Activate"));
    click << 0 << 0;
    QDBusConnection::sessionBus().asyncCall(click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rig.window->isVisible(); }));
    // 終了 runs the designed shutdown: the options are stored.
    s.rig.window->close();
    s.desktop->tray().end_->trigger();
    EXPECT_TRUE(s.rig.check->Timer1->isActive() == false);
    EXPECT_TRUE(QSettings(s.rig.work.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat)
                    .contains(QStringLiteral("Pager/CloseToTray")));
}

} // namespace

#include "TrayTest.moc"
