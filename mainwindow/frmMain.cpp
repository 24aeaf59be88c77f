#include "mainwindow/frmMain.h"

#include "channels/ChannelNodes.h"
#include "channels/ChannelTree.h"
#include "channels/Channels.h"
#include "channels/Favorites.h"
#include "channels/MessageList.h"
#include "displays/DisplayWindows.h"
#include "mainwindow/BusyCursor.h"
#include "mainwindow/ListWidgetLines.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/MessageLineDelegate.h"
#include "mainwindow/frmFind.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/SystemMapAutomation.h"
#include "platform/SystemUrlLauncher.h"
#include "print/ChannelPrinter.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "viewer/LinkActivation.h"
#include "viewer/MessagePane.h"
#include "viewer/StatusNotice.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

namespace {

// W, the window's outer width of the layout, is the client area's width and this: the panes then end
// at the client's right edge, whatever frame the desktop draws around the window.
constexpr double kPaneAllowance = 100;
// The status clock wakes this long after the minute has turned, to be sure to show the new one.
constexpr int kClockMargin = 20;

QLabel* borderedLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    return label;
}

} // namespace

frmMain::frmMain(MainServices services, QWidget* parent) : QMainWindow(parent), s_(services) {
    setWindowTitle(QStringLiteral("Vorlix Ver1.0"));
    createControls();
    createEditActions();
    connectChannelsAndList();
    displayWindows_ = std::make_unique<DisplayWindows>(
        s_.channels, s_.settings, [this] { return List1->count(); }, [this](QWidget* w) { registerWindow(w); });
    createMenus();
    setMinimumWidth(twips::toPixels(MainLayout::kMinimumWidth - kPaneAllowance));
    clockPanels_ = new QTimer(this);
    clockPanels_->setSingleShot(true);
    connect(clockPanels_, &QTimer::timeout, this, &frmMain::showDateAndTime);
    showDateAndTime();
}

frmMain::~frmMain() {
    // The list and the tree go with the window; their last signals must not reach the list logic.
    List1->blockSignals(true);
    tvTreeView->blockSignals(true);
    messageList_->detach();
}

void frmMain::createControls() {
    client = new QWidget(this);
    setCentralWidget(client);

    tbToolBar = new QToolBar(client);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setMovable(false);
    tbToolBar->setIconSize(QSize(16, 16));

    picTitles = new QWidget(client);
    picTitles->setObjectName(QStringLiteral("picTitles"));
    lblTitle[0] = borderedLabel(picTitles, QStringLiteral("チャネル"));
    lblTitle[1] = borderedLabel(picTitles, QStringLiteral("メッセージリスト"));

    tvTreeView = new QTreeWidget(client);
    tvTreeView->setObjectName(QStringLiteral("tvTreeView"));
    tvTreeView->setHeaderHidden(true);
    // The whole caption shows, with a scroll bar when it is wider than the tree.
    tvTreeView->header()->setStretchLastSection(false);
    tvTreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    const QFont headerFont = designedFont(fontnames::PGothic, 9.75);
    // The headers take their designed captions with their designed places.
    Label1 = borderedLabel(client, QString());
    Label2 = borderedLabel(client, QString());
    Label3 = borderedLabel(client, QString());
    Label4 = borderedLabel(client, QString());
    for (QLabel* l : {Label1, Label2, Label3}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFont(headerFont);
    }
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label4->setFont(headerFont);

    List1 = new QListWidget(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setUniformItemSizes(true);
    List1->setFont(designedFont(fontnames::Gothic, 9.75));
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setTextElideMode(Qt::ElideNone);
    // Every line is laid out once and the rows are of one height: a fill paints at the list's floor.
    List1->setItemDelegate(new MessageLineDelegate(List1));
    // The list's pink field with its designed black text, whatever the desktop's colours.
    setDesignedColours(*List1, QPalette::Base, QColor(255, 192, 255));

    Picture1 = new PictureBox(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setBackColor(QColor(192, 255, 192));
    Picture1->setBorder(true);
    Picture1->setFont(designedFont(fontnames::PGothic, 12));

    sbStatusBar = new QStatusBar(client);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    sbStatusBar->setFont(designedFont(fontnames::PGothic, 9));
    sbPanel[0] = new QLabel(QStringLiteral("ｽﾃｰﾀｽ"), sbStatusBar);
    sbPanel[1] = new QLabel(sbStatusBar);
    sbPanel[2] = new QLabel(sbStatusBar);
    sbPanel[0]->setMinimumWidth(twips::toPixels(1440));
    sbPanel[1]->setFixedWidth(twips::toPixels(1440));
    sbPanel[2]->setFixedWidth(twips::toPixels(1440));
    // Screen readers name the controls as the window's titles and menus do.
    tbToolBar->setAccessibleName(QStringLiteral("ﾂｰﾙ ﾊﾞｰ"));
    tvTreeView->setAccessibleName(lblTitle[0]->text());
    List1->setAccessibleName(lblTitle[1]->text());
    Picture1->setAccessibleName(QStringLiteral("メッセージ"));
    sbStatusBar->setAccessibleName(QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ"));
    // A panel is read by what it shows; its description says which panel it is.
    sbPanel[0]->setAccessibleDescription(QStringLiteral("ｽﾃｰﾀｽ"));
    sbPanel[1]->setAccessibleDescription(QStringLiteral("日付"));
    sbPanel[2]->setAccessibleDescription(QStringLiteral("時刻"));
    sbStatusBar->addWidget(sbPanel[0], 1);
    sbStatusBar->addPermanentWidget(sbPanel[1]);
    sbStatusBar->addPermanentWidget(sbPanel[2]);

    // Socket notifications of the mail session used to arrive through this box; it stays hidden.
    txtSockIn = new QLineEdit(client);
    txtSockIn->setObjectName(QStringLiteral("txtSockIn"));
    txtSockIn->hide();

    mnuColorBlue = new QAction(QStringLiteral("水色"), this);
    mnuColorGreen = new QAction(QStringLiteral("緑色"), this);
    mnuColorRed = new QAction(QStringLiteral("赤色"), this);
    for (QAction* a : {mnuColorBlue, mnuColorGreen, mnuColorRed})
        a->setCheckable(true);

    placeControls();
}

// The designed places of the controls, in twips, within the client area below the menu bar.
void frmMain::placeControls() {
    const MainLayout::Frame designed; // the window's and the bars' measures as designed
    const int clientWidth = client->width() > 0 ? client->width() : twips::toPixels(designed.width);
    tbToolBar->setGeometry(0, 0, clientWidth, twips::toPixels(designed.toolbarHeight));
    picTitles->setGeometry(0, twips::toPixels(designed.titleStripTop), clientWidth,
                           twips::toPixels(designed.titleStripHeight));
    placePanes(MainLayout::designed());
    const int statusHeight = twips::toPixels(designed.statusBarHeight);
    sbStatusBar->setGeometry(0, std::max(0, client->height() - statusHeight), clientWidth, statusHeight);
}

// The message list, the pane and the channel tree, tied to the channel and list logic.
void frmMain::connectChannelsAndList() {
    channels_ = &s_.channels;
    messageList_ = &s_.messageList;
    listLines_ = std::make_unique<ListWidgetLines>(*List1);
    pane_ = std::make_unique<MessagePane>(*Picture1);
    busyCursor_ = std::make_unique<BusyCursor>();
    printer_ = std::make_unique<ChannelPrinter>(*channels_, s_.printerDialog, s_.prompts, busyCursor_.get(), this);
    if (!s_.urls)
        systemUrls_ = std::make_unique<SystemUrlLauncher>();
    if (!s_.maps)
        systemMaps_ = std::make_unique<SystemMapAutomation>();
    auto* notice = new StatusNotice(*sbPanel[0]);
    links_ = std::make_unique<LinkActivation>(s_.urls ? *s_.urls : *systemUrls_,
                                              s_.maps ? *s_.maps : *systemMaps_, s_.settings.WebMap,
                                              [notice](const QString& text) { notice->show(text); });
    pane_->attachLinks(*links_);
    messageList_->attach(*listLines_, *pane_, busyCursor_.get());

    // Every change of the selection, by the user or by the program, shows the selected message.
    connect(List1, &QListWidget::currentRowChanged, this, [this] { messageList_->ShowMessageLine(); });
    connect(channels_, &Channels::channelTotalChanged, sbPanel[0], &QLabel::setText);

    connect(tvTreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { SelectChannel(node); });
    connect(tvTreeView, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* node) { channeltree::Expand(node); });
    connect(tvTreeView, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* node) { channeltree::Collapse(node); });
    // The tree is rebuilt whenever the window repaints its own background.
    client->installEventFilter(this);
    // Enter on a node lists its channel, as a click does. Moving through the tree with the arrow keys
    // reads nothing: every listing reads the card again.
    tvTreeView->installEventFilter(this);
    // The selected line stays on view when the list changes size (see eventFilter).
    List1->viewport()->installEventFilter(this);
}

// The Edit menu's list entries and the toolbar's list buttons.
void frmMain::createEditActions() {
    mnuEdit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditCut = mnuEdit->addAction(QStringLiteral("ﾒｯｾｰｼﾞ削除(&D)"));
    mnuEditCut->setObjectName(QStringLiteral("mnuEditCut"));
    mnuEditRec = mnuEdit->addAction(QStringLiteral("ﾒｯｾｰｼﾞ保護(&R)"));
    mnuEditRec->setObjectName(QStringLiteral("mnuEditRec"));
    mnuEdit->addSeparator();
    mnuEditFind = mnuEdit->addAction(QStringLiteral("ﾒｯｾｰｼﾞ検索(&S)"));
    mnuEditFind->setObjectName(QStringLiteral("mnuEditFind"));
    connect(mnuEditCut, &QAction::triggered, this, &frmMain::DeleteSelectedMessage);
    connect(mnuEditRec, &QAction::triggered, this, &frmMain::ToggleProtection);
    connect(mnuEditFind, &QAction::triggered, this, &frmMain::ShowFindDialog);

    tbBackMsg =
        addToolButton(QStringLiteral("BackMsg"), QStringLiteral("１つ前のﾒｯｾｰｼﾞ"), Pictures::BackMessage);
    tbForwardMsg = addToolButton(QStringLiteral("ForwardMsg"), QStringLiteral("１つ後のﾒｯｾｰｼﾞ"),
                                 Pictures::ForwardMessage);
    tbToolBar->addSeparator();
    tbSave = addToolButton(QStringLiteral("Save"), QStringLiteral("ﾒｯｾｰｼﾞ保護"), Pictures::Protect);
    tbDelete = addToolButton(QStringLiteral("Delete"), QStringLiteral("ﾒｯｾｰｼﾞ削除"), Pictures::Delete);
    tbFind = addToolButton(QStringLiteral("Find"), QStringLiteral("ﾒｯｾｰｼﾞ検索"), Pictures::Find);
    connect(tbBackMsg, &QAction::triggered, this, &frmMain::ShowPreviousMessage);
    connect(tbForwardMsg, &QAction::triggered, this, &frmMain::ShowNextMessage);
    connect(tbSave, &QAction::triggered, this, &frmMain::ToggleProtection);
    connect(tbDelete, &QAction::triggered, this, &frmMain::DeleteSelectedMessage);
    connect(tbFind, &QAction::triggered, this, &frmMain::ShowFindDialog);
}

// Each button shows its picture of imlIcons.
QAction* frmMain::addToolButton(const QString& key, const QString& tip, int picture) {
    QAction* action = tbToolBar->addAction(Pictures::picture(picture), tip);
    action->setObjectName(key);
    action->setData(key);
    action->setToolTip(tip);
    return action;
}

void frmMain::DeleteSelectedMessage() { messageList_->DeleteSelectedMessage(); }
void frmMain::ToggleProtection() { messageList_->ToggleProtection(); }
void frmMain::ShowNextMessage() { messageList_->ShowNextMessage(); }
void frmMain::ShowPreviousMessage() { messageList_->ShowPreviousMessage(); }

frmFind* frmMain::findDialog() const { return findDialog_; }

void frmMain::ShowFindDialog() {
    if (!findDialog_) {
        findDialog_ = new frmFind(*channels_, *messageList_, this);
        registerWindow(findDialog_);
    }
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void frmMain::SelectChannel(QTreeWidgetItem* node) {
    if (!node)
        return;
    // Taken before the card is read: a rebuild of the tree may replace the node meanwhile.
    const QString key = channeltree::nodeKey(node);
    const QString caption = channeltree::nodeCaption(node);
    // A group heading reads the card and leaves the list as it is.
    const bool heading = channelkeys::isGroupKey(key);
    channels_->SelectChannel(key, caption, [this, heading] {
        if (!heading)
            messageList_->FillMessageList();
    });
}

void frmMain::BuildChannelTree() {
    treeBuildQueued_ = false;
    channeltree::BuildChannelTree(*tvTreeView, channels_->favorites, favoritesfile::kFileName);
}

void frmMain::queueChannelTreeBuild() {
    if (treeBuildQueued_)
        return;
    treeBuildQueued_ = true;
    QTimer::singleShot(0, this, [this] { BuildChannelTree(); });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // The list's selected line, on view before the list changed size, is kept on view after it: the
    // start-up selects the newest line before the window has its final size (the desktop frames it
    // after it is shown), and a window made lower would hide the line at its foot. A line the user
    // has scrolled away from stays where it is.
    if (watched == List1->viewport() && event->type() == QEvent::Resize) {
        if (QListWidgetItem* current = List1->currentItem()) {
            const QSize before = static_cast<QResizeEvent*>(event)->oldSize();
            const QRect row = List1->visualItemRect(current);
            if (!before.isValid() || (row.top() >= 0 && row.bottom() < before.height()))
                QTimer::singleShot(0, List1, [list = List1] {
                    if (list->currentItem())
                        list->scrollToItem(list->currentItem());
                });
        }
    }
    if (watched == tvTreeView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SelectChannel(tvTreeView->currentItem());
            return true;
        }
    }
    // A paint of the client area that reaches its own background, not only the controls on it (whose
    // repaints reach the client too), rebuilds the tree once the paint is over: at the first paint,
    // and after the window was uncovered, restored or enlarged.
    if (watched == client && event->type() == QEvent::Paint) {
        QRegion background = static_cast<QPaintEvent*>(event)->region();
        for (const QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                background -= child->geometry();
        if (!background.isEmpty())
            queueChannelTreeBuild();
        // The first paint after start-up is reported once it is over (the card's commands held
        // during start-up go out then). So does the window's icon, which the window system takes in
        // all its sizes: the desktop's menu shows the installed icon file meanwhile.
        if (loaded_ && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] {
                emit firstPainted();
                setWindowIcon(Pictures::windowIcon());
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::applyColorMarks(const QString& color) {
    const bool red = color == u"RED";
    const bool green = color == u"GREEN";
    mnuColorRed->setChecked(red);
    mnuColorGreen->setChecked(green);
    mnuColorBlue->setChecked(!red && !green);
}

void frmMain::registerWindow(QWidget* window) {
    std::erase_if(openWindows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    openWindows_.emplace_back(window);
}

// The stored placement is the window's outer rectangle, frame included, and the window is placed so
// that its frame has that size: the designed 6500 x 6500 twips is what the user sees, and an exit
// stores the same measure it was started with.
void frmMain::restorePlacement() {
    readPlacement_ = s_.settings.readPlacement();
    const Settings::Placement& p = readPlacement_;
    QRect frame(twips::toPixels(p.MainLeft), twips::toPixels(p.MainTop), twips::toPixels(p.MainWidth),
                twips::toPixels(p.MainHeight));
    if (frame.width() < twips::toPixels(MainLayout::kMinimumWidth))
        frame.setWidth(twips::toPixels(MainLayout::kMinimumWidth));
    if (frame.height() < 1)
        frame.setHeight(twips::toPixels(6500));
    // A placement that lies off every screen (a monitor since removed) comes back onto the primary
    // screen, keeping its size as far as the screen allows.
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            visible = true;
    if (!visible) {
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect area = primary->availableGeometry();
            frame.setSize(frame.size().boundedTo(area.size()));
            frame.moveTopLeft(area.topLeft());
        }
    }
    // The window has no native window yet, so the position given is that of its frame's corner and the
    // desktop puts the frame there. The frame's size is known only once the desktop has framed the
    // window (on X11 after it is shown): until then the window takes the outer size as its own, and
    // fitFrameToPlacement takes the frame off as soon as it is known.
    move(frame.topLeft());
    resize(frame.size());
    placedFrame_ = frame;
    frameFitPending_ = true;
    appliedPlacement_ = QRect(pos(), size());
}

// Once the frame's margins are known and the window still has the size the start-up gave it, its own
// size becomes the stored outer size less the frame; the frame's corner stays where it was put. A
// size that the user or the desktop has changed meanwhile is left as it is.
void frmMain::fitFrameToPlacement() {
    if (!frameFitPending_ || !windowHandle())
        return;
    if (size() != appliedPlacement_.size()) {
        frameFitPending_ = false;
        return;
    }
    const QMargins margins = windowHandle()->frameMargins();
    if (margins.isNull())
        return; // not framed yet, or a window without a frame
    frameFitPending_ = false;
    resize(placedFrame_.width() - margins.left() - margins.right(),
           placedFrame_.height() - margins.top() - margins.bottom());
    appliedPlacement_ = QRect(pos(), size());
}

Settings::Placement frmMain::currentPlacement() const {
    // Where the window is still as the start-up placed it, the values read are stored as they were:
    // twips do not survive a round trip through whole pixels (6500 is 433 pixels, which is 6495).
    if (!isMaximized() && QRect(pos(), size()) == appliedPlacement_)
        return readPlacement_;
    // Otherwise the outer rectangle, as restorePlacement takes it; a maximized window stores its
    // maximized placement.
    const QRect frame = frameGeometry();
    Settings::Placement p;
    p.MainLeft = static_cast<float>(twips::fromPixels(frame.left()));
    p.MainTop = static_cast<float>(twips::fromPixels(frame.top()));
    p.MainWidth = static_cast<float>(twips::fromPixels(frame.width()));
    p.MainHeight = static_cast<float>(twips::fromPixels(frame.height()));
    return p;
}

void frmMain::startupEnded() {
    loaded_ = true;
}

void frmMain::closeOpenWindows() {
    for (auto it = openWindows_.rbegin(); it != openWindows_.rend(); ++it)
        if (*it)
            (*it)->close();
    openWindows_.clear();
}

// The window reports its close; the shutdown sequence runs on it before the window is gone.
void frmMain::closeEvent(QCloseEvent* event) {
    // Kept in the tray: the window goes out of sight and the program runs on.
    if (hideOnClose && hideOnClose()) {
        hide();
        event->ignore();
        return;
    }
    emit closing();
    event->accept();
}

// The desktop reports the frame it gave the window by the time the window is shown (Windows) or
// when it has framed the window and moved it inside the frame (X11).
void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    fitFrameToPlacement();
}

void frmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitFrameToPlacement();
}

// The window's Resize: never narrower than 3000 twips, then the panes for a tree of 2000.
void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Resize();
}

void frmMain::Resize() {
    const double W = twips::fromPixels(client->width()) + kPaneAllowance;
    if (W < MainLayout::kMinimumWidth && !isMinimized())
        resize(width() + twips::toPixels(MainLayout::resizedWidth(W) - W), height());
    // The docked bars span the client area: the toolbar at the top, the title strip under it (at
    // the top while the toolbar is hidden), the status bar at the bottom.
    const int clientWidth = client->width();
    tbToolBar->setGeometry(0, 0, clientWidth, tbToolBar->height());
    picTitles->setGeometry(0, tbToolBar->isHidden() ? 0 : tbToolBar->height(), clientWidth, picTitles->height());
    sbStatusBar->setGeometry(0, std::max(0, client->height() - sbStatusBar->height()), clientWidth,
                             sbStatusBar->height());
    float X = static_cast<float>(MainLayout::kTreeWidthRequest);
    SizeControls(X);
}

void frmMain::SizeControls(float& X) {
    const auto inTwips = [](const QWidget* w) {
        const QRect r = w->geometry();
        return MainLayout::Rect{twips::fromPixels(r.x()), twips::fromPixels(r.y()), twips::fromPixels(r.width()),
                                twips::fromPixels(r.height())};
    };
    MainLayout::Frame frame;
    // A window still narrower than 3000 (its widening not yet carried out) is laid out at 3000.
    frame.width = MainLayout::resizedWidth(twips::fromPixels(client->width()) + kPaneAllowance);
    frame.height = twips::fromPixels(client->height());
    frame.minimized = isMinimized();
    frame.toolbarVisible = !tbToolBar->isHidden();
    frame.toolbarHeight = twips::fromPixels(tbToolBar->height());
    frame.titleStripTop = twips::fromPixels(picTitles->y());
    frame.titleStripHeight = twips::fromPixels(picTitles->height());
    frame.statusBarVisible = !sbStatusBar->isHidden();
    frame.statusBarHeight = twips::fromPixels(sbStatusBar->height());
    frame.listRowHeight = List1->count() > 0 ? twips::fromPixels(List1->sizeHintForRow(0)) : 0;
    frame.listFrameHeight = twips::fromPixels(2 * List1->frameWidth());

    QLabel* const headers[4] = {Label1, Label2, Label3, Label4};
    MainLayout::Controls c;
    c.tree = inTwips(tvTreeView);
    c.list = inTwips(List1);
    c.pane = inTwips(Picture1);
    for (int i = 0; i < 4; ++i) {
        c.header[static_cast<size_t>(i)] = inTwips(headers[i]);
        c.headerCaption[static_cast<size_t>(i)] = headers[i]->text();
    }
    c.title = {inTwips(lblTitle[0]), inTwips(lblTitle[1])};

    MainLayout::SizeControls(X, frame, c);
    placePanes(c);
}

void frmMain::placePanes(const MainLayout::Controls& c) {
    const auto place = [](QWidget* w, const MainLayout::Rect& r) {
        w->setGeometry(twips::rect(r.left, r.top, r.width, r.height));
    };
    QLabel* const headers[4] = {Label1, Label2, Label3, Label4};
    place(tvTreeView, c.tree);
    place(List1, c.list);
    place(Picture1, c.pane);
    for (int i = 0; i < 4; ++i) {
        place(headers[i], c.header[static_cast<size_t>(i)]);
        headers[i]->setText(c.headerCaption[static_cast<size_t>(i)]);
    }
    place(lblTitle[0], c.title[0]);
    place(lblTitle[1], c.title[1]);
}

// Panels 2 and 3 of the status bar: the date and the time, in the system's short forms. They are
// written again when the shown minute turns, and nothing wakes the program in between.
void frmMain::showDateAndTime() {
    const QDateTime now = s_.clock.now();
    // The interface is Japanese, so the panels read as on a Japanese system (2026/12/20, 9:05)
    // whatever the machine's own locale.
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    sbPanel[1]->setText(locale.toString(now.date(), QLocale::ShortFormat));
    // Hours and minutes: a locale whose short form carries seconds shows them without (each run of
    // 's' goes, with the ':' or '.' just before it).
    QString timeFormat;
    bool inSeconds = false;
    for (const QChar c : locale.timeFormat(QLocale::ShortFormat)) {
        if (c != u's') {
            timeFormat += c;
            inSeconds = false;
            continue;
        }
        if (!inSeconds && !timeFormat.isEmpty() && (timeFormat.back() == u':' || timeFormat.back() == u'.'))
            timeFormat.chop(1);
        inSeconds = true;
    }
    sbPanel[2]->setText(locale.toString(now.time(), timeFormat));
    const int intoMinute = now.time().second() * 1000 + now.time().msec();
    clockPanels_->start(60000 - intoMinute + kClockMargin);
}

void frmMain::PrintChannel() { printer_->PrintChannel(); }

