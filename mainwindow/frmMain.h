#pragma once

#include "app/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class PictureBox;
class CardConnection;
class Clock;
class InstanceLock;
class MessageStore;
class ProgramEnd;
class Prompts;

// What the main window works with; built once by the application and passed in.
struct MainServices {
    Settings& settings;
    CardConnection& card;
    MessageStore& store;
    Clock& clock;
    Prompts& prompts;
    ProgramEnd& programEnd;
    InstanceLock& instance;
};

// The main window: the channel tree, the message list, the message pane, the toolbar and the status
// bar. Its load handler runs the program's start-up and its close runs the shutdown.
class frmMain final : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(MainServices services, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence. False when the program ended early (second copy, no card volume).
    bool load();

    // Remembers a window of the program that the shutdown must close (most recent last).
    void registerWindow(QWidget* window);

    // The controls, named as designed.
    QWidget* client = nullptr;     // the client area below the menu bar; all positions are in it
    QToolBar* tbToolBar = nullptr;
    QWidget* picTitles = nullptr;
    QLabel* lblTitle[2] = {};
    QTreeWidget* tvTreeView = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* List1 = nullptr;
    PictureBox* Picture1 = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QLabel* sbPanel[3] = {};
    QLineEdit* txtSockIn = nullptr;
    QTimer* Timer1 = nullptr;

    QAction* mnuColorBlue = nullptr;
    QAction* mnuColorGreen = nullptr;
    QAction* mnuColorRed = nullptr;

    qint32 LastNewestNumber = 0;
    bool MapConnectionOpen = false;

    // The colour check marks for a "Color" setting: "RED" and "GREEN" check their entries, any other
    // value checks "水色".
    void applyColorMarks(const QString& color);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void placeControls();
    void restorePlacement();
    Settings::Placement currentPlacement() const;
    void shutdown();

    MainServices s_;
    std::vector<QPointer<QWidget>> openWindows_;
    bool loaded_ = false;
    bool shutDown_ = false;
};
