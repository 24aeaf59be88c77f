#pragma once

#include "SimCardRig.h"
#include "app/NewMessageCheck.h"
#include "app/ProgramLifecycle.h"
#include "app/frmInform.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "mail/MessageForwarder.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "platform/Sound.h"
#include "settings/Settings.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class MapAutomation;
class PrinterDialog;
class UrlLauncher;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The main window over a simulated card, built and started as the program builds and starts it, with
// the new-message check and its dialog attached, in a working folder of its own (where index.dat
// lies). Pages and index.dat are set up before start(); the window exists only after it.
struct MainWindowRig {
    // Mail forwarding that records the texts it is handed.
    struct RecordingForwarder final : MessageForwarder {
        std::vector<QString> texts;
        void ForwardIfMail(const QString& text) override { texts.push_back(text.trimmed()); }
    };
    // A sound that counts its plays and plays nothing.
    struct CountingSound final : Sound {
        int plays = 0;
        void playWaveFile(const QString&, QObject* context, Ended ended) override {
            ++plays;
            QMetaObject::invokeMethod(
                context, [ended] { ended(Outcome::PlayedFile); }, Qt::QueuedConnection);
        }
    };

    MainWindowRig();
    ~MainWindowRig();
    MainWindowRig(const MainWindowRig&) = delete;
    MainWindowRig& operator=(const MainWindowRig&) = delete;

    // Pages with these texts arrive on the card, oldest first.
    std::vector<qint32> receive(const std::vector<QString>& texts);
    // Writes index.dat in the working folder, in code page 932.
    void writeIndex(const QString& text);

    // Builds the window and its check, runs the start-up, shows the window and waits for the first
    // paint to build the channel tree.
    void start();

    QTreeWidget* tree() const;
    // Opens every node of the tree one at a time, as a user does. QTreeView::expandAll() reports
    // each node's opening from inside the view's own layout, where the node's new picture makes the
    // view measure its rows over a list of them it has only half built: now and then a crash. No
    // user reaches it: a click, the arrow keys and "*" report the openings after the layout.
    void expandAllNodes() const;
    QListWidget* list() const;
    // Panel 1 of the status bar.
    QString status() const;
    QTreeWidgetItem* node(const QString& key) const;
    // The list's lines, top to bottom, and the message numbers they show.
    QStringList lines() const;
    std::vector<qint32> listed() const;

    // Each of these waits until the card queue has carried out and reported what it was asked.
    // A real click on a node of the tree, opening its group first.
    void click(QTreeWidgetItem* item);
    // A real click on a line of the list.
    void clickLine(int row);
    // Gives the client area a size in twips and lets the window lay itself out.
    void resizeClient(double widthTwips, double heightTwips);
    // The captions of the checked entries of a menu.
    static QStringList checkedIn(const QMenu* menu);
    // One tick of the window's one-minute timer, through its connection.
    void tick();

    SimCardRig card;
    QTemporaryDir work;
    QString previousFolder;
    QSettings store{work.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{store};
    LockFileInstanceLock instance{work.filePath(QStringLiteral("vorlix.lock"))};
    RecordingForwarder forwarder;
    CountingSound sound;
    Channels channels{card.store, card.clock};
    MessageList messageList{channels, card.store, card.queue, card.prompts};
    // The printer dialog, the browser, the mailer and the map programs the window gets; the system's
    // when left empty.
    PrinterDialog* printer = nullptr;
    UrlLauncher* urls = nullptr;
    MapAutomation* maps = nullptr;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ProgramLifecycle> lifecycle;
    std::unique_ptr<frmInform> inform;
    std::unique_ptr<NewMessageCheck> check;
};
