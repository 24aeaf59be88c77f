#pragma once

class PictureBox;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QWidget;

// The main window's controls, named as designed, in one place: frmMain makes them and the rest of
// the program and the tests reach them by these names (window->List1).
struct frmMainControls {
    QWidget* client = nullptr;     // the client area below the menu bar; all positions are in it
    QToolBar* tbToolBar = nullptr; // the toolbar, keys "BackMsg" to "BigPanel"
    QWidget* picTitles = nullptr;  // the title strip above the tree and the list
    QLabel* lblTitle[2] = {};      // the titles in it: "チャネル" over the tree, "メッセージリスト" over the list
    QTreeWidget* tvTreeView = nullptr; // the channel tree (index.dat's favourites under it)
    QLabel* Label1 = nullptr;          // list header "No"
    QLabel* Label2 = nullptr;          // list header "日時" (date)
    QLabel* Label3 = nullptr;          // list header "時間" (time)
    QLabel* Label4 = nullptr;          // list header "メッセージ" (text)
    QListWidget* List1 = nullptr;      // the message list of the current channel, oldest line first
    PictureBox* Picture1 = nullptr;    // the message pane: the selected message, its link in red
    QStatusBar* sbStatusBar = nullptr; // the status bar
    QLabel* sbPanel[3] = {};           // its panels: the channel's total (and waiting mail), date, time
    QLineEdit* txtSockIn = nullptr;    // hidden; the mail session's socket notices came through it once

    // The Edit menu's entries and the toolbar buttons of the list, made by createEditActions.
    QMenu* mnuEdit = nullptr;        // "編集(&E)"
    QAction* mnuEditCut = nullptr;   // "ﾒｯｾｰｼﾞ削除(&D)"
    QAction* mnuEditRec = nullptr;   // "ﾒｯｾｰｼﾞ保護(&R)"
    QAction* mnuEditFind = nullptr;  // "ﾒｯｾｰｼﾞ検索(&S)"
    QAction* tbBackMsg = nullptr;    // toolbar key "BackMsg": the previous message
    QAction* tbForwardMsg = nullptr; // toolbar key "ForwardMsg": the next message
    QAction* tbSave = nullptr;       // toolbar key "Save": protect the message, or release it
    QAction* tbDelete = nullptr;     // toolbar key "Delete": delete the message
    QAction* tbFind = nullptr;       // toolbar key "Find": the find dialog

    QAction* mnuColorBlue = nullptr;  // display colour "水色" (setting "Color" BLUE, the default)
    QAction* mnuColorGreen = nullptr; // display colour "緑色" (GREEN)
    QAction* mnuColorRed = nullptr;   // display colour "赤色" (RED)

    // The other menus and toolbar buttons, made by createMenus.
    QMenu* mnuFile = nullptr;                  // "ﾌｧｲﾙ(&F)"
    QAction* mnuFilePrint = nullptr;           // "ﾒｯｾｰｼﾞ印刷(&P)": print the current channel
    QAction* mnuFileClose = nullptr;           // "閉じる(&Q)": end the program
    QMenu* mnuView = nullptr;                  // "表示(&V)"
    QAction* mnuViewToolbar = nullptr;         // "ﾂｰﾙ ﾊﾞｰ(&T)": show or hide the toolbar
    QAction* mnuViewStatusBar = nullptr;       // "ｽﾃｰﾀｽ ﾊﾞｰ(&B)": show or hide the status bar
    QMenu* mnuViewOutput = nullptr;            // "ﾒｯｾｰｼﾞ外部表示": the display windows
    QAction* mnuViewLargeBoad = nullptr;       // "大ｽｸﾛｰﾙ表示(&G)": the large scrolling board
    QAction* mnuViewSmallBoad = nullptr;       // "小ｽｸﾛｰﾙ表示(&M)": the small scrolling board
    QAction* mnuViewLargePanel = nullptr;      // "大ﾌﾗｯｼｭ表示(&L)": the large flash panel
    QAction* mnuViewSmallPanel = nullptr;      // "小ﾌﾗｯｼｭ表示(&D)": the small flash panel
    QMenu* mnuViewColor = nullptr;             // "ﾒｯｾｰｼﾞ表示色": the display colours above
    QAction* mnuViewHistory = nullptr;         // "履歴(&K)...", Ctrl+H: the history window
    QMenu* mnuOption = nullptr;                // "ｵﾌﾟｼｮﾝ(&H)"
    QAction* mnuOptionEnv = nullptr;           // "環境設定(&O)": the settings dialog
    QAction* mnuOptionEditCH = nullptr;        // "ﾁｬﾈﾙ編集(&C)": the favourite channels
    QAction* mnuOptionEditAddress = nullptr;   // "ｱﾄﾞﾚｽ帳編集(&A)": the address book
    QAction* mnuOptionCheck = nullptr;         // "新着ﾒｯｾｰｼﾞのﾁｪｯｸ(&R)": the new-message check now
    QAction* mnuOptionForward = nullptr;       // "転送設定(&T)...": the forwarding rules' editor
    QAction* tbCheck = nullptr;      // toolbar key "Check": the new-message check now
    QAction* tbSmallBoard = nullptr; // toolbar key "SmallBoard": the small scrolling board
    QAction* tbBigBoard = nullptr;   // toolbar key "BigBoard": the large scrolling board
    QAction* tbSmallPanel = nullptr; // toolbar key "SmallPanel": the small flash panel
    QAction* tbBigPanel = nullptr;   // toolbar key "BigPanel": the large flash panel
};
