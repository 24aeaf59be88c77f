/*
 * Triggers the main window's actions, resizes it and ticks its timer, then reads the outcome back
 * from widgets, settings and the rig's card, forwarder and sound counters. Each test with a window
 * builds its own Window, so list contents and marks do not carry over from one test to the next.
 * Where an action starts work on the card, settle() has to finish before the list is examined. The
 * default locale and the application palette belong to the whole process, so the tests that
 * replace them put the former value back.
 */
#include "MainWindowRig.h"
#include "app/NewMessageCheck.h"
#include "app/frmInform.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "editors/EditorWindows.h"
#include "editors/frmAddress.h"
#include "editors/frmIndex.h"
#include "editors/frmSetting.h"
#include "editors/frmSign.h"
#include "mail/MessageForwarder.h"
#include "mainwindow/frmFind.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "platform/Sound.h"
#include "settings/Settings.h"
#include "ui/PictureBox.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

// The rig started over three pages, or over the pages given.
struct Window final : MainWindowRig {
    // The pages are received before start(), so the window opens on a filled list: with the
    // default texts, three lines with the newest, row 2, selected.
    explicit Window(const std::vector<QString>& texts = {QStringLiteral("一"), QStringLiteral("二"),
                                                         QStringLiteral("三")}) {
        receive(texts);
        start();
    }
};

// A menu as a list of lines: entries by caption, "-" for a separator, a submenu as "caption >",
// a disabled entry with " (off)".
QStringList entries(const QMenu* menu) {
    // Captions keep their "&" marks. The suffixes go on in a fixed order, so a disabled submenu
    // would read "caption > (off)".
    QStringList lines;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            lines << QStringLiteral("-");
        else
            lines << a->text() + (a->menu() ? QStringLiteral(" >") : QString()) +
                         (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return lines;
}

TEST(MainWindowMenus, HoldTheFourMenusWithTheirEntries) {
    Window w;
    QStringList bar;
    for (const QAction* a : w.window->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("編集(&E)"),
                                QStringLiteral("表示(&V)"), QStringLiteral("ｵﾌﾟｼｮﾝ(&H)")}));
    // entries() does not descend into submenus, which is why mnuViewOutput and mnuViewColor have
    // rows of their own beside the single "caption >" lines of mnuView.
    struct Case {
        QMenu* menu;
        QStringList lines;
    } cases[] = {
        {w.window->mnuFile,
         {QStringLiteral("ﾒｯｾｰｼﾞ印刷(&P)"), QStringLiteral("-"), QStringLiteral("閉じる(&Q)")}},
        {w.window->mnuEdit,
         {QStringLiteral("ﾒｯｾｰｼﾞ削除(&D)"), QStringLiteral("ﾒｯｾｰｼﾞ保護(&R)"), QStringLiteral("-"),
          QStringLiteral("ﾒｯｾｰｼﾞ検索(&S)")}},
        {w.window->mnuView,
         {QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"), QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&B)"), QStringLiteral("-"),
          QStringLiteral("ﾒｯｾｰｼﾞ外部表示 >"), QStringLiteral("ﾒｯｾｰｼﾞ表示色 >"), QStringLiteral("-"),
          QStringLiteral("履歴(&K)... (off)")}}, // the history entry, off without an archive
        {w.window->mnuViewOutput,
         {QStringLiteral("大ｽｸﾛｰﾙ表示(&G)"), QStringLiteral("小ｽｸﾛｰﾙ表示(&M)"),
          QStringLiteral("大ﾌﾗｯｼｭ表示(&L)"), QStringLiteral("小ﾌﾗｯｼｭ表示(&D)")}},
        {w.window->mnuViewColor, {QStringLiteral("水色"), QStringLiteral("緑色"), QStringLiteral("赤色")}},
        {w.window->mnuOption,
         {QStringLiteral("環境設定(&O)"), QStringLiteral("ﾁｬﾈﾙ編集(&C)"), QStringLiteral("ｱﾄﾞﾚｽ帳編集(&A)"),
          QStringLiteral("-"),
          QStringLiteral("新着ﾒｯｾｰｼﾞのﾁｪｯｸ(&R)"), QStringLiteral("-"), QStringLiteral("転送設定(&T)...")}},
    };
    for (const Case& c : cases) {
        // Stops the test before entries() would dereference a menu that was not created.
        ASSERT_NE(c.menu, nullptr);
        EXPECT_EQ(entries(c.menu), c.lines) << c.menu->title().toStdString();
    }
    // The two bars start shown and checked; the display entries start unchecked whatever "Size" holds.
    EXPECT_EQ(w.checkedIn(w.window->mnuView),
              (QStringList{QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"), QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&B)")}));
    EXPECT_TRUE(w.checkedIn(w.window->mnuViewOutput).isEmpty());
}

TEST(MainWindowMenus, TheToolbarHoldsItsTenButtonsByKey) {
    Window w;
    struct Button {
        // Null marks a separator. The 13 rows are the ten buttons and three separators, in toolbar
        // order.
        const char* key;
        QString tip;
        int picture;
        bool enabled;
    } expected[] = {
        {"BackMsg", QStringLiteral("１つ前のﾒｯｾｰｼﾞ"), 1, true},
        {"ForwardMsg", QStringLiteral("１つ後のﾒｯｾｰｼﾞ"), 2, true},
        {nullptr, {}, 0, true},
        {"Save", QStringLiteral("ﾒｯｾｰｼﾞ保護"), 26, true},
        {"Delete", QStringLiteral("ﾒｯｾｰｼﾞ削除"), 30, true},
        {"Find", QStringLiteral("ﾒｯｾｰｼﾞ検索"), 28, true},
        {nullptr, {}, 0, true},
        {"Check", QStringLiteral("新着ﾒｯｾｰｼﾞのﾁｪｯｸ"), 31, true},
        {nullptr, {}, 0, true},
        {"SmallBoard", QStringLiteral("スクロール表示（小）"), 24, true},
        {"BigBoard", QStringLiteral("スクロール表示（大）"), 25, true},
        {"SmallPanel", QStringLiteral("フラッシュ表示（小）"), 19, true},
        {"BigPanel", QStringLiteral("フラッシュ表示（大）"), 20, true},
    };
    const QList<QAction*> actions = w.window->tbToolBar->actions();
    // Must stop the test on a mismatch: the loop runs over the toolbar's actions and uses the same
    // index into expected, so a longer toolbar would read past the array.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Button& b = expected[i];
        QAction* a = actions[i];
        if (!b.key) {
            EXPECT_TRUE(a->isSeparator()) << i;
            continue;
        }
        SCOPED_TRACE(b.key);
        EXPECT_EQ(a->objectName(), QLatin1StringView(b.key));
        // The key is held twice, as object name and as data, and both have to agree with the
        // table.
        EXPECT_EQ(a->data().toString(), QLatin1StringView(b.key));
        EXPECT_EQ(a->toolTip(), b.tip);
        EXPECT_EQ(a->isEnabled(), b.enabled);
        // Compared as images because QPixmap has no equality operator; asking for 16 by 16, the
        // size the pictures are drawn in, avoids scaling.
        EXPECT_EQ(a->icon().pixmap(16, 16).toImage(), Pictures::pixmap(b.picture).toImage());
    }
}

TEST(MainWindowMenus, TheViewTogglesShowAndHideTheBarsAndKeepTheirMarks) {
    Window w;
    // A known client size, so that the twip positions below can be stated as numbers.
    w.resizeClient(7500, 5000);
    frmMain& m = *w.window;
    const QRect treeBefore = m.tvTreeView->geometry();
    // The 720 above the tree are 420 for the toolbar and 300 for the title strip. With the toolbar
    // hidden the tree therefore starts at 300, and the list moves up by the same 420, from 990 to
    // 570.
    ASSERT_EQ(treeBefore.top(), twips::toPixels(720));

    // Hidden: the title strip moves up at once, the panes stay until the next resize.
    m.mnuViewToolbar->trigger();
    EXPECT_FALSE(m.mnuViewToolbar->isChecked());
    EXPECT_TRUE(m.tbToolBar->isHidden());
    EXPECT_EQ(m.picTitles->y(), 0);
    EXPECT_EQ(m.tvTreeView->geometry(), treeBefore);
    // The width differs from the 7500 before, since Qt sends no resize event for an unchanged size
    // and the panes would stay where they are.
    w.resizeClient(7200, 5000);
    EXPECT_EQ(m.tvTreeView->y(), twips::toPixels(300));
    EXPECT_EQ(m.List1->y(), twips::toPixels(570));

    // Shown again: checked, and the strip back under the toolbar.
    m.mnuViewToolbar->trigger();
    EXPECT_TRUE(m.mnuViewToolbar->isChecked());
    EXPECT_FALSE(m.tbToolBar->isHidden());
    EXPECT_EQ(m.picTitles->y(), m.tbToolBar->height());

    // The status bar: hidden, the tree reaches the bottom after the next resize.
    m.mnuViewStatusBar->trigger();
    EXPECT_FALSE(m.mnuViewStatusBar->isChecked());
    EXPECT_TRUE(m.sbStatusBar->isHidden());
    w.resizeClient(7500, 5000);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge.
    EXPECT_EQ(m.tvTreeView->geometry().bottom() + 1, m.client->height());
    m.mnuViewStatusBar->trigger();
    EXPECT_TRUE(m.mnuViewStatusBar->isChecked());
    EXPECT_FALSE(m.sbStatusBar->isHidden());
}

TEST(MainWindowMenus, AColourEntrySetsColorAndCarriesTheOnlyMark) {
    Window w;
    frmMain& m = *w.window;
    EXPECT_EQ(w.checkedIn(m.mnuViewColor), QStringList{QStringLiteral("水色")}); // "BLUE" at start
    struct Step {
        QAction* chosen;
        const char* color;
        QString checked;
    } steps[] = {
        {m.mnuColorRed, "RED", QStringLiteral("赤色")},
        {m.mnuColorRed, "RED", QStringLiteral("赤色")}, // the checked colour again changes nothing
        {m.mnuColorGreen, "GREEN", QStringLiteral("緑色")},
        {m.mnuColorBlue, "BLUE", QStringLiteral("水色")},
    };
    // Triggering a plain checkable action twice would clear its mark. The repeated red step
    // requires that the mark stays, and the later steps require that the former colour loses its
    // own.
    for (const Step& s : steps) {
        s.chosen->trigger();
        EXPECT_EQ(w.settings.Color, QLatin1StringView(s.color));
        EXPECT_EQ(w.checkedIn(m.mnuViewColor), QStringList{s.checked}) << s.color;
    }
}

TEST(MainWindowMenus, ADisplayEntrySetsSizeAndCarriesTheOnlyMark) {
    Window w;
    frmMain& m = *w.window;
    struct Step {
        QAction* chosen;
        // Compared letter for letter with what the action writes into settings.Size, so the
        // spelling here has to follow the stored value.
        const char* size;
    } steps[] = {{m.mnuViewLargeBoad, "LARGEBOAD"},
                 {m.mnuViewSmallPanel, "SMALLPANEL"},
                 {m.mnuViewSmallPanel, "SMALLPANEL"},
                 {m.mnuViewSmallBoad, "SMALLBOAD"},
                 {m.mnuViewLargePanel, "LARGEPANEL"}};
    // Unlike the colours, this menu starts with no mark, so the first step goes from none to one.
    // The expected caption is taken from the action itself, and the repeated SMALLPANEL must keep
    // its mark.
    for (const Step& s : steps) {
        s.chosen->trigger();
        EXPECT_EQ(w.settings.Size, QLatin1StringView(s.size));
        EXPECT_EQ(w.checkedIn(m.mnuViewOutput), QStringList{s.chosen->text()}) << s.size;
    }
}

// The program in a Japanese locale, for the status bar's date and time.
struct JapaneseLocale {
    // Initialised before the constructor's body runs, so it holds the default locale as it was
    // before the Japanese one replaces it.
    QLocale before;
    JapaneseLocale() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }
    ~JapaneseLocale() { QLocale::setDefault(before); }
};

TEST(MainWindowMenus, TheCheckRunsFromTheMenuTheToolbarAndTheTimer) {
    // Declared before the window so that it is destroyed after it: the locale stays Japanese for
    // the window's whole life.
    JapaneseLocale japanese;
    Window w;
    frmMain& m = *w.window;
    ASSERT_EQ(m.List1->count(), 3);
    // The timer run depends on this interval in minutes: 35 is a multiple of 5 and starts a check,
    // 36 leaves a remainder of 1 and does not.
    w.settings.Check = 5;
    struct Run {
        const char* by;
        std::function<void()> go;
    } runs[] = {
        {"menu", [&] { m.mnuOptionCheck->trigger(); }},
        {"toolbar", [&] { m.tbCheck->trigger(); }},
        {"timer at minute 35",
         [&] {
             w.card.clock.set(QDateTime(QDate(2026, 12, 21), QTime(8, 35, 4)));
             w.tick();
         }},
    };
    int lines = 3;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.by);
        // A text of its own for each run, so that the comparison with the last forwarded text
        // cannot be met by a message from an earlier run.
        const QString text = QStringLiteral("新着 ") + QLatin1StringView(r.by);
        const qint32 number = w.card.receive({{text}}).front();
        // Taken after the page is received and just before the run, so the difference counts what
        // this one check reads.
        const int readings = w.card.storeDrives.readings;
        r.go();
        ASSERT_TRUE(w.card.settle());
        // One reading of the card: the list shows what the check examined.
        EXPECT_EQ(w.card.storeDrives.readings, readings + 1);
        // back() on an empty vector is undefined, so the test ends here if nothing was forwarded.
        ASSERT_FALSE(w.forwarder.texts.empty());
        EXPECT_EQ(w.forwarder.texts.back(), text);
        // Counts 4, 5 and 6 over the three runs. The next line relies on this increment: the
        // selection has to be on the new last row, lines - 1.
        EXPECT_EQ(m.List1->count(), ++lines);
        EXPECT_EQ(m.List1->currentRow(), lines - 1);
        EXPECT_EQ(w.check->LastNewestNumber, number);
        EXPECT_TRUE(w.inform->isVisible());
    }
    // Three runs with one new page each give three forwards and three sounds in total; a check
    // that took an earlier page for new again would raise these counts.
    EXPECT_EQ(w.forwarder.texts.size(), 3u);
    EXPECT_EQ(w.sound.plays, 3);
    // The tick also wrote the clock's date and time into panels 2 and 3, in the locale's short forms
    // without seconds.
    EXPECT_EQ(m.sbPanel[1]->text(), QStringLiteral("2026/12/21"));
    // sbPanel is indexed from 0, so panel 3 is sbPanel[2]. The clock's 8:35:04 appears without its
    // seconds and without a leading zero.
    EXPECT_EQ(m.sbPanel[2]->text(), QStringLiteral("8:35"));
    // At a minute that is no multiple of "Check" the tick reads nothing.
    w.card.receive({{QStringLiteral("まだ")}});
    // Only the minute matters for the outcome: a page is waiting on the card, and the forward
    // count must still stay at 3.
    w.card.clock.set(QDateTime(QDate(2026, 12, 21), QTime(8, 36)));
    w.tick();
    EXPECT_EQ(w.forwarder.texts.size(), 3u);
    EXPECT_EQ(w.card.commands(), std::vector<std::string>{});
}

// Once the newest page is gone, the older one becomes the newest on the card. The check must not
// take that change for an arrival, so it may not forward, play a sound or show the notice.
TEST(MainWindowMenus, DeletingTheNewestDoesNotMakeOldMessagesNewAgain) {
    Window w({QStringLiteral("&ﾀﾛｳ&古い依頼"), QStringLiteral("&ﾀﾛｳ&最新の依頼")});
    frmMain& m = *w.window;
    ASSERT_EQ(m.List1->currentRow(), 1); // the newest is selected
    m.mnuEditCut->trigger();             // the recorder answers the question with OK
    // The deletion has to be finished before the check is triggered, or the check could still find
    // the deleted page.
    ASSERT_TRUE(w.card.settle());
    ASSERT_EQ(m.List1->count(), 1);
    m.mnuOptionCheck->trigger();
    ASSERT_TRUE(w.card.settle());
    EXPECT_TRUE(w.forwarder.texts.empty());
    EXPECT_EQ(w.sound.plays, 0);
    EXPECT_FALSE(w.inform->isVisible());
}

TEST(MainWindowMenus, BackAndForwardMoveTheSelectionWithinTheList) {
    Window w;
    frmMain& m = *w.window;
    struct Step {
        QAction* button;
        int row;
    } steps[] = {{m.tbBackMsg, 1},    {m.tbBackMsg, 0},    {m.tbBackMsg, 0},
                 {m.tbForwardMsg, 1}, {m.tbForwardMsg, 2}, {m.tbForwardMsg, 2}};
    for (const Step& s : steps) {
        s.button->trigger();
        EXPECT_EQ(m.List1->currentRow(), s.row) << s.button->objectName().toStdString();
    }
}

TEST(MainWindowMenus, CloseEndsTheProgramAndStoresTheOptions) {
    Window w;
    // Green differs from the blue set at start, so finding it in the file shows that this choice
    // was stored and not the starting value.
    w.window->mnuColorGreen->trigger();
    w.window->mnuFileClose->trigger();
    EXPECT_FALSE(w.window->isVisible());
    // Opened after the close, because closing is what writes the options; the value is read from
    // the file and not from the window's settings object.
    QSettings after(w.work.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat);
    EXPECT_EQ(after.value(QStringLiteral("Pager/Color")).toString(), QStringLiteral("GREEN"));
}

TEST(MainWindowLayout, FollowsEveryResizeAndIsNeverNarrowerThan3000) {
    Window w;
    frmMain& m = *w.window;
    // W = 7600 (the client and the 100 by which the panes stop short of the design's outer width).
    w.resizeClient(7500, 5000);
    // The tree starts at 720 and is 4010 high, so it ends at 4730 and leaves 270 for the status
    // bar.
    EXPECT_EQ(m.tvTreeView->geometry(), twips::rect(0, 720, 2000, 5000 - 990));
    EXPECT_EQ(m.List1->x(), twips::toPixels(2040));
    // 7600 - 2140 is 5460; from x = 2040 the list ends at 7500, exactly the client's right edge.
    EXPECT_EQ(m.List1->width(), twips::toPixels(7600 - 2140));
    EXPECT_EQ(m.List1->y(), twips::toPixels(990));
    EXPECT_EQ(m.Picture1->x(), twips::toPixels(2040));
    EXPECT_EQ(m.Picture1->geometry().bottom(), m.tvTreeView->geometry().bottom());
    EXPECT_EQ(m.Label1->text(), QStringLiteral("No"));
    EXPECT_EQ(m.Label4->text(), QStringLiteral("        メッセージ"));
    // 2500 to the right of the list's left edge at 2040.
    EXPECT_EQ(m.Label4->x(), twips::toPixels(4540));
    EXPECT_EQ(m.sbStatusBar->geometry().bottom() + 1, m.client->height());
    EXPECT_EQ(m.sbStatusBar->width(), m.client->width());
    // The list shows whole rows.
    const int rows = m.List1->height() - 2 * m.List1->frameWidth();
    // The frame is taken off at top and bottom first, as it is not part of the rows. Needs a
    // filled list: for an empty one sizeHintForRow(0) is -1 and the remainder would be 0 at any
    // height.
    EXPECT_EQ(rows % m.List1->sizeHintForRow(0), 0);

    // Dragged narrower than 3000: back at 3000, where the tree is 1500 wide.
    w.resizeClient(1000, 5000);
    // The minimum of 3000 is the outer width W, so the client comes back at 2900 and not at the
    // 1000 asked for.
    EXPECT_EQ(m.client->width(), twips::toPixels(3000 - 100));
    EXPECT_EQ(m.tvTreeView->width(), twips::toPixels(1500));
}

TEST(MainWindowPictures, AreClearDistinctPicturesOf16Pixels) {
    // The raw bytes of the pictures met so far; insert() reports false when the same picture turns
    // up a second time.
    std::set<QByteArray> seen;
    for (int n = 1; n <= Pictures::kPictureCount; ++n) {
        const QImage image = Pictures::pixmap(n).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << n;
        int opaque = 0;
        std::set<QRgb> colours;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    // Counts pixels more than half opaque, so faint edges do not make a nearly
                    // blank picture pass. 24 of the 256 pixels are enough, in at least two
                    // colours.
                    ++opaque;
                    colours.insert(image.pixel(x, y));
                }
        EXPECT_GE(opaque, 24) << "picture " << n << " is nearly blank";
        EXPECT_GE(colours.size(), 2u) << "picture " << n;
        // QByteArray copies the pixels here, so the set's entries stay valid after image goes out
        // of scope.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        EXPECT_TRUE(seen.insert(bytes).second) << "picture " << n << " repeats another";
    }
    EXPECT_EQ(Pictures::imlIcons().size(), 32);
    // Pictures are numbered from 1, so 0 and 33 lie just outside the 32 and must give a null
    // picture.
    EXPECT_TRUE(Pictures::picture(0).isNull());
    EXPECT_TRUE(Pictures::picture(33).isNull());
    EXPECT_FALSE(Pictures::windowIcon().pixmap(32).isNull());
}

TEST(MainWindowPictures, TheWindowShowsItsIcon) {
    Window w;
    EXPECT_EQ(w.window->windowIcon().pixmap(32).toImage(), Pictures::windowIcon().pixmap(32).toImage());
}

} // namespace

namespace {

// The list's own painter draws what the style's item painter draws: the same rows, the same text in
// the same place, the selected line highlighted.
TEST(MessageListPainting, LooksAsTheStylesItemPainterDrawsIt) {
    Window w({QStringLiteral("会議は三時から第二会議室で"), QStringLiteral("ABC 123 xyz"),
              QStringLiteral("&ﾀﾛｳ&明日の予定")});
    QListWidget& list = *w.window->List1;
    ASSERT_EQ(list.currentRow(), 2);
    const int rowHeight = list.sizeHintForRow(0);
    // Grabs the viewport and not the list, which leaves the frame out of the comparison.
    const QImage ours = list.viewport()->grab().toImage();
    // setItemDelegate() does not take ownership, so the list's own delegate survives the exchange
    // and can be put back. That has to happen before the local styles is destroyed, as the list
    // would otherwise keep a pointer to it.
    QAbstractItemDelegate* own = list.itemDelegate();
    QStyledItemDelegate styles;
    list.setItemDelegate(&styles);
    EXPECT_EQ(list.sizeHintForRow(0), rowHeight);
    const QImage theirs = list.viewport()->grab().toImage();
    list.setItemDelegate(own);
    // The loop below uses one pair of coordinates for both images, so their sizes have to match.
    ASSERT_EQ(ours.size(), theirs.size());
    // Text drawn from a kept layout may fall on other subpixels than text laid out afresh: a few
    // pixels at glyph edges may differ, no more.
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if (ours.pixel(x, y) != theirs.pixel(x, y))
                ++differing;
    // The limit is half a percent of the viewport: at 300 by 200 pixels, fewer than 300 may
    // differ.
    EXPECT_LT(differing, ours.width() * ours.height() / 200) << differing;
}

// A dark desktop palette (light text on dark fields): every designed background keeps the text
// colour it was designed with, so nothing shows light text on a light designed colour.
TEST(MainWindowColours, DesignedBackgroundsKeepTheirTextColourInADarkPalette) {
    // Kept so that tests running later in the same process get the palette they would have had.
    const QPalette before = QApplication::palette();
    QPalette dark;
    for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, QColor(0x35, 0x35, 0x35)},
             {QPalette::WindowText, QColor(0xee, 0xee, 0xec)},
             {QPalette::Base, QColor(0x2d, 0x2d, 0x2d)},
             {QPalette::Text, QColor(0xee, 0xee, 0xec)},
             {QPalette::Button, QColor(0x35, 0x35, 0x35)},
             {QPalette::ButtonText, QColor(0xee, 0xee, 0xec)},
             {QPalette::Highlight, QColor(0x15, 0x53, 0x9e)},
             {QPalette::HighlightedText, QColor(0xff, 0xff, 0xff)}})
        dark.setColor(role, colour);
    // Set before the window is built, so that its widgets are created under the dark palette.
    QApplication::setPalette(dark);
    // Relative luminance from 0 for black to 1 for white: the sRGB channels are made linear, then
    // weighted.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // Dividing the lighter by the darker makes the order of arguments irrelevant. Equal colours
    // give 1, and black on white gives 1.05 / 0.05 = 21.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    {
        // The inner block destroys the window before the former palette is set again at the end.
        Window w;
        frmMain& m = *w.window;
        m.ShowFindDialog();
        m.editors().showSettings();
        m.editors().showFavorites();
        m.editors().showAddressBook();
        m.editors().showSignature();
        w.inform->announce();
        // Lets pending events run after the windows are opened, before their visibility and
        // colours are read.
        QApplication::processEvents();
        std::vector<QWidget*> windows{&m, m.findDialog(), m.editors().settingsDialog(), m.editors().favoritesEditor(),
                                      m.editors().addressBookEditor(), m.editors().signatureEditor(), w.inform.get()};
        int checked = 0;
        for (QWidget* top : windows) {
            ASSERT_NE(top, nullptr);
            QList<QWidget*> widgets = top->findChildren<QWidget*>();
            // findChildren() leaves out the widget it is called on, so the window itself is added.
            widgets.prepend(top);
            for (QWidget* widget : widgets) {
                // isVisibleTo() leaves out children hidden within their window without depending
                // on the window itself being on screen.
                if (!widget->isVisibleTo(top) && widget != top)
                    continue;
                // A list's lines and a check box's mark are Text on Base; everything else its
                // foreground on its background.
                const bool field = qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QCheckBox*>(widget);
                const QPalette& pal = widget->palette();
                const QColor back = pal.color(field ? QPalette::Base : widget->backgroundRole());
                const QColor text = pal.color(field ? QPalette::Text : widget->foregroundRole());
                ++checked;
                // The palette's light text (ee, ee, ec) on the list's designed (255, 192, 255)
                // would reach only about 1.3, so a background that lost its designed text colour
                // fails here.
                EXPECT_GE(contrast(back, text), 3.0)
                    << qPrintable(top->objectName()) << "/" << qPrintable(widget->objectName()) << " ("
                    << widget->metaObject()->className() << "): " << qPrintable(text.name()) << " on "
                    << qPrintable(back.name());
            }
        }
        // Guards against an empty pass: without enough widgets examined, the loop would prove
        // nothing.
        EXPECT_GT(checked, 50);
        // The contrast alone would also hold if the list had simply turned dark, so its designed
        // background is checked as well.
        EXPECT_EQ(m.List1->palette().color(QPalette::Base), QColor(255, 192, 255));
        m.editors().settingsDialog()->close();
    }
    QApplication::setPalette(before);
}

} // namespace
