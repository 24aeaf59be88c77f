#pragma once

#include "mainwindow/MainLayout.h"
#include "mainwindow/frmMainControls.h"
#include "settings/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidgetItem;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class PictureBox;
class Clock;
class Prompts;
class Channels;
class MessageList;
class ListWidgetLines;
class MessagePane;
class BusyCursor;
class frmFind;
class ChannelPrinter;
class PrinterDialog;
class DisplayWindows;
class EditorWindows;
class LinkActivation;
class MapAutomation;
class UrlLauncher;
class History;
class frmHistory;

// What the main window works with; built once by the application and passed in.
struct MainServices {
    Settings& settings;
    Clock& clock;
    Prompts& prompts;
    Channels& channels;
    MessageList& messageList;
    // The printer dialog; the system's when none is given.
    PrinterDialog* printerDialog = nullptr;
    // The browser and mailer, and the map programs; the system's when none are given.
    UrlLauncher* urls = nullptr;
    MapAutomation* maps = nullptr;
    // The archive of every page, which the history window searches; none: the entry is disabled.
    History* history = nullptr;
};

// The main window: the channel tree, the message list, the message pane, the toolbar and the status
// bar. It shows and reports: the start-up and shutdown sequences that run around it are the
// application's.
class frmMain final : public QMainWindow, public frmMainControls {
    Q_OBJECT
public:
    explicit frmMain(MainServices services, QWidget* parent = nullptr);
    ~frmMain() override;

    // Places the window as the stored placement says (start-up), and the placement to store for the
    // window as it is now (shutdown).
    void restorePlacement();
    Settings::Placement currentPlacement() const;
    // Start-up has come to its end: the first paint from now on is reported (`firstPainted`).
    void startupEnded();
    // Whether start-up has come to its end.
    bool isLoaded() const { return loaded_; }

    // Asked at every close of the window: true hides it instead, and the program runs on (kept in
    // the tray). Unset, a close ends the program.
    std::function<bool()> hideOnClose;

    // Remembers a window of the program that the shutdown must close (most recent last).
    void registerWindow(QWidget* window);
    // Closes those windows, the most recently opened first.
    void closeOpenWindows();

    Channels& channels() { return *channels_; }
    MessageList& messageList() { return *messageList_; }
    MessagePane& messagePane() { return *pane_; }
    // The open find dialog; nullptr when none is open.
    frmFind* findDialog() const;
    // The open history window; nullptr when none is open.
    frmHistory* historyWindow() const;
    // The four display windows, of which at most one is open.
    DisplayWindows& displayWindows() { return *displayWindows_; }
    // The settings dialog and the editors of the Options menu.
    EditorWindows& editors() { return *editors_; }

    // Rebuilds the channel tree from scratch and re-reads index.dat in the current directory.
    void BuildChannelTree();

    // Places and sizes the panes for a tree width of X (twips), which is clamped in place.
    void SizeControls(float& X);

    // What a press on the message pane's link does, with the map connection.
    LinkActivation& links() { return *links_; }

    // The colour check marks for a "Color" setting: "RED" and "GREEN" check their entries, any other
    // value checks "水色".
    void applyColorMarks(const QString& color);

public slots:
    void DeleteSelectedMessage();
    void ToggleProtection();
    void ShowNextMessage();
    void ShowPreviousMessage();
    // Opens the find dialog beside the window, or brings the open one to the front.
    void ShowFindDialog();
    // A click on a node of the channel tree.
    void SelectChannel(QTreeWidgetItem* node);
    // Panels 2 and 3 of the status bar: the date and the time.
    void showDateAndTime();
    // Prints the current channel's messages.
    void PrintChannel();
    // Opens the history window beside the window, or brings the open one to the front.
    void ShowHistory();

signals:
    // The user asked for the new-message check (menu or toolbar).
    void checkRequested();
    // The user asked for the forwarding rules' editor (Options menu).
    void forwardingEditorRequested();
    // The first paint after start-up is over.
    void firstPainted();
    // The window is closing (the shutdown runs on it).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    void createEditActions();
    void createMenus();
    // A toolbar button, known by its key: the key is the action's object name and data.
    QAction* addToolButton(const QString& key, const QString& tip, int picture);
    void Resize();
    void connectChannelsAndList();
    void queueChannelTreeBuild();
    void placeControls();
    // Puts the panes, the headers and the titles where the layout says, with the headers' captions.
    void placePanes(const MainLayout::Controls& c);
    void fitFrameToPlacement();

    MainServices s_;
    // The placement read at start-up and the window's place and size it gave (frame position, client
    // size): an exit that finds the window as the start-up placed it stores what was read unchanged.
    Settings::Placement readPlacement_;
    QRect appliedPlacement_;
    // The outer rectangle the start-up asked for, while the window's own size still waits for the
    // frame's margins.
    QRect placedFrame_;
    bool frameFitPending_ = false;
    Channels* channels_ = nullptr;
    MessageList* messageList_ = nullptr;
    std::unique_ptr<ListWidgetLines> listLines_;
    std::unique_ptr<MessagePane> pane_;
    std::unique_ptr<BusyCursor> busyCursor_;
    std::unique_ptr<ChannelPrinter> printer_;
    std::unique_ptr<UrlLauncher> systemUrls_;
    std::unique_ptr<MapAutomation> systemMaps_;
    std::unique_ptr<LinkActivation> links_;
    QPointer<frmFind> findDialog_;
    QPointer<frmHistory> historyWindow_;
    std::unique_ptr<DisplayWindows> displayWindows_;
    EditorWindows* editors_ = nullptr;
    bool treeBuildQueued_ = false;
    QTimer* clockPanels_ = nullptr; // fires when the minute shown in the status bar changes
    std::vector<QPointer<QWidget>> openWindows_;
    bool loaded_ = false;
    bool painted_ = false;
};
