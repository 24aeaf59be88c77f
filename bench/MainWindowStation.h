#pragma once

#include "CardObjects.h"
#include "FullSimCard.h"
#include "Settle.h"
#include "settings/Settings.h"
#include "channels/Channels.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "channels/MessageList.h"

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

    MainWindowStation() {
        makeFullSimCard(this->cardPath);
        this->drives.map('D', this->cardPath);
        QDir::setCurrent(this->dir.path());
        window = std::make_unique<frmMain>(MainServices{settings, this->card, this->queue, this->store,
                                                        this->clock, this->prompts, this->end, instance,
                                                        channels, messageList});
    }

    // The start-up and the first paint, with every result of the card queue taken in.
    void start() {
        window->load();
        settle(this->queue);
        window->show();
        QCoreApplication::processEvents();
        settle(this->queue);
    }
};
