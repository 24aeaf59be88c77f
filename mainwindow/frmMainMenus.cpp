// The main window's menu bar and the toolbar buttons beyond those of the message list.
#include "mainwindow/frmMain.h"

#include "channels/Channels.h"
#include "displays/DisplayWindows.h"
#include "editors/EditorWindows.h"
#include "mainwindow/frmHistory.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

QAction* entry(QMenu* menu, const QString& name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QMenu* menuOf(QWidget* parent, const QString& name, const QString& caption) {
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(name);
    return menu;
}

} // namespace

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();

    // ﾌｧｲﾙ(&F), ahead of the Edit menu.
    mnuFile = menuOf(bar, QStringLiteral("mnuFile"), QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFilePrint = entry(mnuFile, QStringLiteral("mnuFilePrint"), QStringLiteral("ﾒｯｾｰｼﾞ印刷(&P)"));
    connect(mnuFilePrint, &QAction::triggered, this, &frmMain::PrintChannel);
    mnuFile->addSeparator();
    mnuFileClose = entry(mnuFile, QStringLiteral("mnuFileClose"), QStringLiteral("閉じる(&Q)"));
    connect(mnuFileClose, &QAction::triggered, this, &QWidget::close);
    bar->insertMenu(mnuEdit->menuAction(), mnuFile); // the Edit menu is made with the list's actions

    // 表示(&V): the two bars, the display windows and their colour.
    mnuView = menuOf(bar, QStringLiteral("mnuView"), QStringLiteral("表示(&V)"));
    bar->addMenu(mnuView);
    mnuViewToolbar = entry(mnuView, QStringLiteral("mnuViewToolbar"), QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"));
    mnuViewStatusBar = entry(mnuView, QStringLiteral("mnuViewStatusBar"), QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&B)"));
    for (QAction* toggle : {mnuViewToolbar, mnuViewStatusBar}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    // A toggle shows or hides its bar; the panes keep their places until the window is next resized.
    connect(mnuViewToolbar, &QAction::triggered, this, [this](bool shown) {
        tbToolBar->setVisible(shown);
        // The title strip is docked under the toolbar and follows it at once.
        picTitles->move(0, shown ? tbToolBar->height() : 0);
    });
    connect(mnuViewStatusBar, &QAction::triggered, this,
            [this](bool shown) { sbStatusBar->setVisible(shown); });
    mnuView->addSeparator();

    mnuViewOutput = menuOf(mnuView, QStringLiteral("mnuViewOutput"), QStringLiteral("ﾒｯｾｰｼﾞ外部表示"));
    mnuView->addMenu(mnuViewOutput);
    mnuViewLargeBoad =
        entry(mnuViewOutput, QStringLiteral("mnuViewLargeBoad"), QStringLiteral("大ｽｸﾛｰﾙ表示(&G)"));
    mnuViewSmallBoad =
        entry(mnuViewOutput, QStringLiteral("mnuViewSmallBoad"), QStringLiteral("小ｽｸﾛｰﾙ表示(&M)"));
    mnuViewLargePanel =
        entry(mnuViewOutput, QStringLiteral("mnuViewLargePanel"), QStringLiteral("大ﾌﾗｯｼｭ表示(&L)"));
    mnuViewSmallPanel =
        entry(mnuViewOutput, QStringLiteral("mnuViewSmallPanel"), QStringLiteral("小ﾌﾗｯｼｭ表示(&D)"));
    using Form = DisplayWindows::Form;
    const struct {
        QAction* display;
        QString mode;
        Form form;
    } displays[] = {
        {mnuViewLargeBoad, QStringLiteral("LARGEBOAD"), Form::LargeBoard},
        {mnuViewSmallBoad, QStringLiteral("SMALLBOAD"), Form::SmallBoard},
        {mnuViewLargePanel, QStringLiteral("LARGEPANEL"), Form::LargePanel},
        {mnuViewSmallPanel, QStringLiteral("SMALLPANEL"), Form::SmallPanel},
    };
    // A display entry remembers its mode in "Size" and carries the only check mark of the submenu;
    // the marks start empty whatever "Size" holds. Then the entry's display window opens.
    for (const auto& [display, mode, form] : displays) {
        display->setCheckable(true);
        connect(display, &QAction::triggered, this, [this, display, mode, form] {
            s_.settings.Size = mode;
            for (QAction* other : {mnuViewLargeBoad, mnuViewSmallBoad, mnuViewLargePanel, mnuViewSmallPanel})
                other->setChecked(other == display);
            displayWindows_->open(form);
        });
    }

    mnuViewColor = menuOf(mnuView, QStringLiteral("mnuViewColor"), QStringLiteral("ﾒｯｾｰｼﾞ表示色"));
    mnuView->addMenu(mnuViewColor);
    const struct {
        QAction* colour;
        QString value;
        QString name;
    } colours[] = {
        {mnuColorBlue, QStringLiteral("BLUE"), QStringLiteral("mnuColorBlue")},
        {mnuColorGreen, QStringLiteral("GREEN"), QStringLiteral("mnuColorGreen")},
        {mnuColorRed, QStringLiteral("RED"), QStringLiteral("mnuColorRed")},
    };
    // A colour entry sets "Color" in memory and carries the only check mark of the submenu; choosing
    // the checked colour again leaves it checked. The display windows take the colour the next time
    // they set their colours.
    for (const auto& [colour, value, name] : colours) {
        colour->setObjectName(name);
        mnuViewColor->addAction(colour);
        connect(colour, &QAction::triggered, this, [this, colour, value] {
            s_.settings.Color = value;
            for (QAction* other : {mnuColorBlue, mnuColorGreen, mnuColorRed})
                other->setChecked(other == colour);
        });
    }

    // Beyond the designed entries: the history window. Its access key K is one no designed entry
    // of the menu bar uses.
    mnuView->addSeparator();
    mnuViewHistory = entry(mnuView, QStringLiteral("mnuViewHistory"), QStringLiteral("履歴(&K)..."));
    mnuViewHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuViewHistory->setShortcutContext(Qt::WindowShortcut);
    mnuViewHistory->setEnabled(s_.history != nullptr);
    connect(mnuViewHistory, &QAction::triggered, this, &frmMain::ShowHistory);

    // ｵﾌﾟｼｮﾝ(&H): the settings dialog and the two editors, then the check.
    mnuOption = menuOf(bar, QStringLiteral("mnuOption"), QStringLiteral("ｵﾌﾟｼｮﾝ(&H)"));
    bar->addMenu(mnuOption);
    mnuOptionEnv = entry(mnuOption, QStringLiteral("mnuOptionEnv"), QStringLiteral("環境設定(&O)"));
    mnuOptionEditCH = entry(mnuOption, QStringLiteral("mnuOptionEditCH"), QStringLiteral("ﾁｬﾈﾙ編集(&C)"));
    mnuOptionEditAddress =
        entry(mnuOption, QStringLiteral("mnuOptionEditAddress"), QStringLiteral("ｱﾄﾞﾚｽ帳編集(&A)"));
    editors_ = new EditorWindows({s_.settings, channels_->favorites, *tvTreeView, s_.prompts,
                                  [this](QWidget* w) { registerWindow(w); },
                                  [this] { displayWindows_->closeAll(); }, QString()},
                                 this);
    connect(mnuOptionEnv, &QAction::triggered, editors_, &EditorWindows::showSettings);
    connect(mnuOptionEditCH, &QAction::triggered, editors_, &EditorWindows::showFavorites);
    connect(mnuOptionEditAddress, &QAction::triggered, editors_, &EditorWindows::showAddressBook);
    mnuOption->addSeparator();
    mnuOptionCheck =
        entry(mnuOption, QStringLiteral("mnuOptionCheck"), QStringLiteral("新着ﾒｯｾｰｼﾞのﾁｪｯｸ(&R)"));
    connect(mnuOptionCheck, &QAction::triggered, this, &frmMain::checkRequested);
    // Beyond the designed entries: the forwarding rules. Its access key T is one no designed entry
    // of the menu uses.
    mnuOption->addSeparator();
    mnuOptionForward = entry(mnuOption, QStringLiteral("mnuOptionForward"), QStringLiteral("転送設定(&T)..."));
    connect(mnuOptionForward, &QAction::triggered, this, &frmMain::forwardingEditorRequested);

    // The toolbar: the list's buttons (BackMsg, ForwardMsg, Save, Delete, Find) come first.
    tbToolBar->addSeparator();
    tbCheck = addToolButton(QStringLiteral("Check"), QStringLiteral("新着ﾒｯｾｰｼﾞのﾁｪｯｸ"), Pictures::CheckNew);
    connect(tbCheck, &QAction::triggered, this, &frmMain::checkRequested);
    tbToolBar->addSeparator();
    // The display buttons open their windows without touching "Size" or the marks.
    tbSmallBoard = addToolButton(QStringLiteral("SmallBoard"), QStringLiteral("スクロール表示（小）"),
                                 Pictures::SmallScrollBoard);
    tbBigBoard = addToolButton(QStringLiteral("BigBoard"), QStringLiteral("スクロール表示（大）"),
                               Pictures::LargeScrollBoard);
    tbSmallPanel = addToolButton(QStringLiteral("SmallPanel"), QStringLiteral("フラッシュ表示（小）"),
                                 Pictures::SmallFlashPanel);
    tbBigPanel = addToolButton(QStringLiteral("BigPanel"), QStringLiteral("フラッシュ表示（大）"),
                               Pictures::LargeFlashPanel);
    for (const auto& [button, form] :
         {std::pair{tbSmallBoard, Form::SmallBoard}, std::pair{tbBigBoard, Form::LargeBoard},
          std::pair{tbSmallPanel, Form::SmallPanel}, std::pair{tbBigPanel, Form::LargePanel}})
        connect(button, &QAction::triggered, this, [this, form] { displayWindows_->open(form); });
}

void frmMain::ShowHistory() {
    if (!s_.history)
        return;
    if (!historyWindow_) {
        historyWindow_ = new frmHistory(*s_.history, *links_, this);
        registerWindow(historyWindow_);
    }
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

frmHistory* frmMain::historyWindow() const { return historyWindow_; }
