// The tray icon: its tip counts the unread messages, and with "CloseToTray" the main window closes
// into the tray where the desktop has one, and the tray's 終了 runs the shutdown. Where there is no
// tray (offscreen), the part that needs one reports itself skipped.
#include "MainWindowRig.h"
#include "app/DesktopIntegration.h"
#include "mainwindow/TrayIcon.h"
#include "platform/DesktopNotifications.h"

#include <QAction>
#include <QListWidget>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether the desktop has a tray (the offscreen platform has none).
bool desktopHasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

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
    s.rig.settings.CloseToTray = 1;
    s.start();
    EXPECT_FALSE(s.desktop->tray().shown());
    QSignalSpy closing(s.rig.window.get(), &frmMain::closing);
    s.rig.window->close();
    // Nothing could bring a hidden window back: the close ends the program.
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(s.rig.window->isVisible());
}

TEST(Tray, TheWindowClosesIntoTheTrayAndTheTraysEndRunsTheShutdown) {
    if (!desktopHasTray())
        GTEST_SKIP() << "no tray on this platform (offscreen): the window kept in the tray is not tested here";
    TrayStation s({QStringLiteral("一"), QStringLiteral("二")});
    s.rig.settings.CloseToTray = 1;
    s.start();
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
    // A click on the icon brings the window back.
    emit s.desktop->tray().icon().activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rig.window->isVisible(); }));
    // 終了 runs the designed shutdown: the options are stored.
    s.rig.window->close();
    s.desktop->tray().end_->trigger();
    EXPECT_TRUE(s.rig.check->Timer1->isActive() == false);
    EXPECT_TRUE(QSettings(s.rig.work.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat)
                    .contains(QStringLiteral("Pager/CloseToTray")));
}

} // namespace

