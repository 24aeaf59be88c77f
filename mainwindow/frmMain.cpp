#include "mainwindow/frmMain.h"

#include "card/CardConnection.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "store/MessageListLine.h"
#include "store/MessageStore.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

constexpr int kTimerInterval = 60000; // the new-message timer ticks once a minute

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
}

frmMain::~frmMain() = default;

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

    const QFont headerFont = designedFont(fontnames::PGothic, 9.75);
    Label1 = borderedLabel(client, QString());
    Label2 = borderedLabel(client, QStringLiteral("日時"));
    Label3 = borderedLabel(client, QStringLiteral("時間"));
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
    {
        QPalette pal = List1->palette();
        pal.setColor(QPalette::Base, QColor(255, 192, 255));
        List1->setPalette(pal);
    }

    Picture1 = new PictureBox(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setBackColor(QColor(192, 255, 192));
    Picture1->setFont(designedFont(fontnames::PGothic, 12));

    sbStatusBar = new QStatusBar(client);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    sbPanel[0] = new QLabel(QStringLiteral("ｽﾃｰﾀｽ"), sbStatusBar);
    sbPanel[1] = new QLabel(sbStatusBar);
    sbPanel[2] = new QLabel(sbStatusBar);
    sbPanel[0]->setMinimumWidth(twips::toPixels(1440));
    sbPanel[1]->setFixedWidth(twips::toPixels(1440));
    sbPanel[2]->setFixedWidth(twips::toPixels(1440));
    sbStatusBar->addWidget(sbPanel[0], 1);
    sbStatusBar->addPermanentWidget(sbPanel[1]);
    sbStatusBar->addPermanentWidget(sbPanel[2]);

    // Socket notifications of the mail session used to arrive through this box; it stays hidden.
    txtSockIn = new QLineEdit(client);
    txtSockIn->setObjectName(QStringLiteral("txtSockIn"));
    txtSockIn->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    mnuColorBlue = new QAction(QStringLiteral("水色"), this);
    mnuColorGreen = new QAction(QStringLiteral("緑色"), this);
    mnuColorRed = new QAction(QStringLiteral("赤色"), this);
    for (QAction* a : {mnuColorBlue, mnuColorGreen, mnuColorRed})
        a->setCheckable(true);

    placeControls();
}

// The designed places of the controls, in twips, within the client area below the menu bar.
void frmMain::placeControls() {
    const int clientWidth = client->width() > 0 ? client->width() : twips::toPixels(7545);
    tbToolBar->setGeometry(0, 0, clientWidth, twips::toPixels(420));
    picTitles->setGeometry(0, twips::toPixels(420), clientWidth, twips::toPixels(300));
    lblTitle[0]->setGeometry(twips::rect(0, 12, 2016, 270));
    lblTitle[1]->setGeometry(twips::rect(2100, 15, 3615, 270));
    tvTreeView->setGeometry(twips::rect(0, 705, 2016, 4800));
    Label1->setGeometry(twips::rect(2100, 750, 435, 270));
    Label2->setGeometry(twips::rect(2550, 750, 900, 270));
    Label3->setGeometry(twips::rect(3450, 765, 615, 285));
    Label4->setGeometry(twips::rect(4125, 765, 1575, 270));
    List1->setGeometry(twips::rect(2130, 1095, 3570, 1815));
    Picture1->setGeometry(twips::rect(2145, 2940, 3585, 2460));
    const int statusHeight = twips::toPixels(270);
    sbStatusBar->setGeometry(0, std::max(0, client->height() - statusHeight), clientWidth, statusHeight);
}

void frmMain::applyColorMarks(const QString& color) {
    const bool red = color == u"RED";
    const bool green = color == u"GREEN";
    mnuColorRed->setChecked(red);
    mnuColorGreen->setChecked(green);
    mnuColorBlue->setChecked(!red && !green);
}

void frmMain::registerWindow(QWidget* window) { openWindows_.emplace_back(window); }

void frmMain::restorePlacement() {
    const Settings::Placement p = s_.settings.readPlacement();
    QRect frame(twips::toPixels(p.MainLeft), twips::toPixels(p.MainTop), twips::toPixels(p.MainWidth),
                twips::toPixels(p.MainHeight));
    if (frame.width() < twips::toPixels(3000))
        frame.setWidth(twips::toPixels(3000));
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
    move(frame.topLeft());
    resize(frame.size());
}

Settings::Placement frmMain::currentPlacement() const {
    // A maximized window stores its maximized placement.
    const QRect frame = frameGeometry();
    Settings::Placement p;
    p.MainLeft = static_cast<float>(twips::fromPixels(frame.left()));
    p.MainTop = static_cast<float>(twips::fromPixels(frame.top()));
    p.MainWidth = static_cast<float>(twips::fromPixels(frame.width()));
    p.MainHeight = static_cast<float>(twips::fromPixels(frame.height()));
    return p;
}

bool frmMain::load() {
    // 1. One copy of the program at a time.
    if (!s_.instance.acquire()) {
        s_.prompts.show(QStringLiteral("既に起動しています"), QStringLiteral("Vorlix"), Prompts::Icon::None,
                        Prompts::Buttons::Ok);
        s_.programEnd.endNow();
        return false;
    }
    // 2. The stored placement.
    restorePlacement();
    // 3. No map program is connected yet.
    MapConnectionOpen = false;
    // 4. The fixed command buffers.
    s_.card.allocateBuffers();
    // 5. The options.
    s_.settings.readOptions();
    // 6. The colour check marks.
    applyColorMarks(s_.settings.Color);
    // 7. The driver and the device object.
    s_.card.openDriver();
    // 8. The card's messages.
    if (!s_.store.LoadCardMessages())
        return false;
    // 9. The newest message as of start-up.
    LastNewestNumber = s_.store.MessageTable.front().MessageNumber;
    // 10. Every message in the list, oldest at the top.
    List1->clear();
    for (int p = s_.store.MessageCount - 1; p >= 0; --p)
        List1->addItem(formatListLine(s_.store.MessageTable[static_cast<size_t>(p)], s_.store.MessageCount - p));
    if (List1->count() > 0)
        List1->setCurrentRow(List1->count() - 1);
    // 11. The one-minute timer.
    Timer1->setInterval(kTimerInterval);
    Timer1->start();
    loaded_ = true;
    return true;
}

void frmMain::closeEvent(QCloseEvent* event) {
    shutdown();
    event->accept();
}

void frmMain::shutdown() {
    if (!loaded_ || shutDown_)
        return;
    shutDown_ = true;
    // 1. The other windows, the most recently opened first.
    for (auto it = openWindows_.rbegin(); it != openWindows_.rend(); ++it)
        if (*it)
            (*it)->close();
    openWindows_.clear();
    // 2. The placement, unless minimized.
    if (!isMinimized())
        s_.settings.writePlacement(currentPlacement());
    // 3., 4. The command buffers and the driver.
    s_.card.releaseBuffers();
    s_.card.closeDriver();
    // 5. The map program's window (when one was connected).
    MapConnectionOpen = false;
    // 6. The options.
    s_.settings.writeOptions();
    Timer1->stop();
}
