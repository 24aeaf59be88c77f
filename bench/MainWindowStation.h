#pragma once

#include "CardObjects.h"
#include "FullSimCard.h"
#include "Settle.h"
#include "app/ProgramLifecycle.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <memory>

// A card holding the 411 messages it can hold, mapped as drive D, and the main window made over it
// as the program makes it, in a working folder of its own (where index.dat lies).
template <class ClockType> struct MainWindowStation : CardObjects<ClockType> {
    QSettings options{this->dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{options};
    LockFileInstanceLock instance{this->dir.filePath(QStringLiteral("vorlix.lock"))};
    Channels channels{this->store, this->clock};
    MessageList messageList{channels, this->store, this->queue, this->prompts};
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ProgramLifecycle> lifecycle;

    MainWindowStation() {
        makeFullSimCard(this->cardPath);
        this->drives.map('D', this->cardPath);
        QDir::setCurrent(this->dir.path());
        window = std::make_unique<frmMain>(MainServices{settings, this->clock, this->prompts, channels, messageList});
        lifecycle = std::make_unique<ProgramLifecycle>(
            ProgramLifecycle::Parts{instance, this->prompts, this->end, this->card, this->queue, settings,
                                    this->store, channels, messageList, *window});
    }

    // The start-up and the first paint, with every result of the card queue taken in.
    void start() {
        lifecycle->start();
        settle(this->queue);
        window->show();
        QCoreApplication::processEvents();
        settle(this->queue);
    }
};
