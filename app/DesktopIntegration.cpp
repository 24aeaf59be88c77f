#include "app/DesktopIntegration.h"

#include "app/ArrivalNotifier.h"
#include "app/NewMessageCheck.h"
#include "app/ProgramLifecycle.h"
#include "mainwindow/TrayIcon.h"
#include "mainwindow/frmMain.h"
#include "platform/CardMemoryWatch.h"
#include "platform/DBusNotifications.h"
#include "platform/VolumeLabels.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QTimer>

namespace {
// How often a check asked for while one runs looks whether that one is over.
constexpr int kBusyCheckRetryMs = 100;
} // namespace

DesktopIntegration::DesktopIntegration(Parts parts, QObject* parent) : QObject(parent), p_(parts) {
    if (!p_.notifications) {
        ownNotifications_ = std::make_unique<DBusNotifications>();
        p_.notifications = ownNotifications_.get();
    }
    frmMain* window = &p_.window;
    notifier_ = std::make_unique<ArrivalNotifier>(*p_.notifications, p_.settings, p_.store,
                                                  [window](qint32 number) { showMessageInWindow(*window, number); });
    connect(&p_.check, &NewMessageCheck::messagesArrived, notifier_.get(), &ArrivalNotifier::announce);

    tray_ = std::make_unique<TrayIcon>(p_.window, p_.store, [this] { endProgram(); });
    // The window goes to the tray on close only where the tray shows it, or it could not come back.
    p_.window.hideOnClose = [this] { return p_.settings.CloseToTray == 1 && tray_->shown(); };
    // With the window in the tray, closing the last display window must not end the program: it ends
    // when the main window really closes, or by 終了.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(&p_.window, &frmMain::closing, this, [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });

    watch_ = new CardMemoryWatch(this);
    connect(watch_, &CardMemoryWatch::pagesArrived, this, &DesktopIntegration::checkSoon);
    connect(&p_.lifecycle, &ProgramLifecycle::started, this, &DesktopIntegration::startupEnded);
    connect(&p_.lifecycle, &ProgramLifecycle::stopping, this, [this] {
        watch_->watch(QString());
        tray_->icon().hide();
    });
}

// The window may outlive this (and close after it): its close must not ask a tray that is gone.
DesktopIntegration::~DesktopIntegration() { p_.window.hideOnClose = nullptr; }

void DesktopIntegration::startupEnded() {
    tray_->show();
    if (const char drive = findCardDrive(p_.labels))
        watch_->watch(p_.labels.rootPath(drive));
}

void DesktopIntegration::endProgram() {
    ended_ = true;
    p_.lifecycle.shutdown();
    // exit, not quit: quit is ignored before the event loop runs, and a box of the start-up (its
    // own loop) must end too.
    QCoreApplication::exit(0);
}

void DesktopIntegration::checkSoon() {
    if (!p_.lifecycle.isStarted())
        return;
    if (!p_.check.running()) {
        checkPending_ = false;
        p_.check.CheckNewMessages();
        return;
    }
    if (checkPending_)
        return;
    checkPending_ = true;
    QTimer::singleShot(kBusyCheckRetryMs, this, [this] {
        checkPending_ = false;
        checkSoon();
    });
}
