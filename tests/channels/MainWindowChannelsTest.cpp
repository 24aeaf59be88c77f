/*
 * Drives the application's main window against a simulated card, from the channel tree and the
 * message list to the edit menu, the toolbar and the find dialog. A test puts messages on the card
 * with receive(), which gives back their numbers oldest first, starts the window, acts through its
 * widgets and compares the rows, the status text and the commands the card got. Card work is
 * queued, so where a test triggers an action directly it calls settle() before looking at the
 * results. The index.dat and the messages are put in place before start().
 */
#include "MainWindowRig.h"
#include "QtPrinting.h"
#include "channels/ChannelTree.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "mainwindow/frmFind.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "settings/Settings.h"
#include "text/Cp932.h"
#include "ui/PictureBox.h"
#include "viewer/MessagePane.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString total(int n) {
    return Channels::totalText(n);
}

// Rows run from the oldest at the top, so with three messages the newest is row 2. It arrives in
// state 0x00, unread, and its first display therefore sends a mark-read command; the two older
// ones are in state 0x80, read already.
TEST(MainWindowChannels, StartsWithEveryMessageAndTheNewestShown) {
    MainWindowRig m;
    const auto n = m.card.receive({{QStringLiteral("oldest"), 0x80, 'A'},
                                  {QStringLiteral("middle"), 0x80, 'B'},
                                  {QStringLiteral("newest see http://x.jp/ now"), 0x00, 'C'}});
    m.start();
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[1], n[2]}));
    EXPECT_EQ(m.list()->currentRow(), 2);
    EXPECT_EQ(m.status(), total(3));
    // Shown and marked read: the reading's refreshes, then the mark.
    EXPECT_TRUE(m.lines()[2].startsWith(u"    3"));
    const std::vector<std::string> sent = m.card.commands();
    // The index below is size() - 2 on an unsigned type and would wrap round with fewer than two
    // commands, so this check has to stop the test. The mark is the last but one because a refresh
    // follows it.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], attributes(n[2], 0, 1));
    EXPECT_EQ(m.messageList.ShownNumber, n[2]);
    EXPECT_EQ(m.window->messagePane().ActiveLink.Text, QStringLiteral("http://x.jp/"));
    // The first paint built the tree and, finding no index.dat, created it.
    EXPECT_EQ(m.tree()->topLevelItem(0)->childCount(), 4);
    EXPECT_TRUE(m.tree()->topLevelItem(0)->isExpanded());
    QFile index(m.work.filePath(QStringLiteral("index.dat")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), QByteArray("\"0\"\r\n"));
}

TEST(MainWindowChannels, ClickingNodesAndLines) {
    MainWindowRig m;
    // The index holds the number of favourites, then a caption and a keyword for the one
    // favourite. The keyword is also the node's key, so node() finds it as "apple" while the
    // channel's caption is りんご.
    m.writeIndex(QStringLiteral("1\r\n\"りんご\"\r\n\"apple\"\r\n"));
    // The letters decide the call channels: BCALL takes the two pages with 'B', n[1] and n[2]. The
    // favourite goes by the text instead and takes n[0] and n[3], whose letters differ.
    const auto n = m.card.receive({{QStringLiteral("apple pie"), 0x80, 'A'},
                                  {QStringLiteral("banana"), 0x00, 'B'},
                                  {QStringLiteral("cherry"), 0x00, 'B'},
                                  {QStringLiteral("apple tart"), 0x80, 'C'},
                                  {QStringLiteral("date"), 0x80, 'A'}});
    m.start();
    ASSERT_EQ(m.list()->count(), 5);
    ASSERT_NE(m.node(QStringLiteral("apple")), nullptr);

    // A call channel.
    m.click(m.node(QStringLiteral("BCALL")));
    EXPECT_EQ(m.channels.CurrentChannelKey, QStringLiteral("BCALL"));
    EXPECT_EQ(m.channels.CurrentChannelCaption, QStringLiteral("Bｺｰﾙ"));
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[1], n[2]}));
    EXPECT_EQ(m.status(), total(2));
    EXPECT_EQ(m.list()->currentRow(), 1);
    EXPECT_TRUE(m.lines()[1].startsWith(u"    2")); // the newest, shown and marked read

    // A click on the older, unread line shows it and marks it read.
    m.card.clearLog();
    ASSERT_TRUE(m.lines()[0].startsWith(u"♪  1"));
    m.clickLine(0);
    EXPECT_EQ(m.list()->currentRow(), 0);
    EXPECT_EQ(m.messageList.ShownNumber, n[1]);
    EXPECT_TRUE(m.lines()[0].startsWith(u"    1  26/12/20   9:05  banana"));
    EXPECT_EQ(m.card.commands(), (std::vector<std::string>{attributes(n[1], 0, 1), kRefresh}));

    // A favourite.
    m.click(m.node(QStringLiteral("apple")));
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[3]}));
    EXPECT_EQ(m.status(), total(2));
    EXPECT_EQ(m.channels.CurrentChannelCaption, QStringLiteral("りんご"));

    // A group heading changes nothing that shows.
    const QStringList before = m.lines();
    // The current key moves to the heading all the same; it is the rows and the total that have to
    // stay.
    m.click(m.node(QStringLiteral("NONE2")));
    EXPECT_EQ(m.channels.CurrentChannelKey, QStringLiteral("NONE2"));
    EXPECT_EQ(m.lines(), before);
    EXPECT_EQ(m.status(), total(2));

    // An empty channel.
    m.click(m.node(QStringLiteral("PRESERVE")));
    EXPECT_EQ(m.list()->count(), 0);
    EXPECT_EQ(m.status(), total(0));

    // From the keyboard: the arrow keys move through the tree without listing, Enter lists.
    m.tree()->setFocus();
    // The click on PRESERVE left the current item there, and READ is the node above it, so one
    // step up reaches it.
    QTest::keyClick(m.tree(), Qt::Key_Up); // "既読ﾒｯｾｰｼﾞ"
    EXPECT_EQ(channeltree::nodeKey(m.tree()->currentItem()), QStringLiteral("READ"));
    EXPECT_EQ(m.list()->count(), 0);
    QTest::keyClick(m.tree(), Qt::Key_Return);
    ASSERT_TRUE(m.card.settle());
    EXPECT_EQ(m.channels.CurrentChannelKey, QStringLiteral("READ"));
    // Both unread messages were marked read when they were shown above.
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[1], n[2], n[3], n[4]}));
}

TEST(MainWindowChannels, ABackgroundRepaintRebuildsTheTreeAndLeavesTheList) {
    MainWindowRig m;
    m.writeIndex(QStringLiteral("0\r\n"));
    m.card.receive({{QStringLiteral("one"), 0x80, 'A'}, {QStringLiteral("two"), 0x80, 'B'}});
    m.start();
    m.click(m.node(QStringLiteral("ACALL")));
    ASSERT_EQ(m.list()->count(), 1);
    // The pointer is kept to tell this tree from a rebuilt one: after the repaints of the controls
    // node() must still return this very item. It must not be used once the window's background is
    // repainted, because the rebuild frees it.
    QTreeWidgetItem* calls = m.node(QStringLiteral("NONE1"));
    ASSERT_TRUE(calls->isExpanded());
    EXPECT_EQ(channeltree::nodePicture(calls), 14);
    // A group shows picture 13 while it is closed and 14 while it is open; a channel shows 16.
    m.tree()->collapseItem(calls);
    EXPECT_EQ(channeltree::nodePicture(calls), 13);
    m.tree()->expandItem(calls);
    EXPECT_EQ(channeltree::nodePicture(calls), 14);
    EXPECT_EQ(channeltree::nodePicture(m.node(QStringLiteral("ACALL"))), 16);
    m.expandAllNodes();
    EXPECT_EQ(channeltree::nodePicture(m.node(QStringLiteral("TODAY"))), 16);
    EXPECT_EQ(channeltree::nodePicture(m.node(QStringLiteral("NONE3"))), 14);

    // Repaints of the controls alone do not rebuild the tree.
    m.list()->repaint();
    m.tree()->repaint();
    QTest::qWait(50);
    EXPECT_EQ(m.node(QStringLiteral("NONE1")), calls);

    // The window's own background repainted, as when it is uncovered: the tree is built afresh.
    m.window->client->repaint();
    // Known by its state, not its address: a new node may take the freed one's memory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.node(QStringLiteral("NONE1"))->isExpanded(); }));
    EXPECT_FALSE(m.node(QStringLiteral("NONE1"))->isExpanded());
    EXPECT_EQ(channeltree::nodeIndex(m.tree()->currentItem()), 1);
    // The rebuild leaves the chosen channel and the rows alone: ACALL stays current with its one
    // message, although its node is a new one.
    EXPECT_EQ(m.channels.CurrentChannelKey, QStringLiteral("ACALL"));
    EXPECT_EQ(m.list()->count(), 1);
    EXPECT_EQ(m.status(), total(1));

    // "*" on the top node of the new tree opens every group below it at once, each with its open
    // picture; the channels, and the favourites' group with no favourite in it, keep theirs.
    m.tree()->setFocus();
    m.tree()->setCurrentItem(m.tree()->topLevelItem(0));
    QTest::keyClick(m.tree(), Qt::Key_Asterisk);
    QTest::qWait(0);
    for (const char* group : {"NONE1", "NONE2", "NONE3"}) {
        SCOPED_TRACE(group);
        EXPECT_TRUE(m.node(QString::fromLatin1(group))->isExpanded());
        EXPECT_EQ(channeltree::nodePicture(m.node(QString::fromLatin1(group))), 14);
    }
    EXPECT_EQ(channeltree::nodePicture(m.node(QStringLiteral("NONE4"))), 13);
    EXPECT_EQ(channeltree::nodePicture(m.node(QStringLiteral("YESTERDAY"))), 16);
}

TEST(MainWindowChannels, EditEntriesAndToolbarButtons) {
    MainWindowRig m;
    std::vector<SimCardRig::Page> pages;
    // All four pages are read already (0x80), so stepping through them sends no mark-read and
    // leaves their lines as they are.
    for (int i = 1; i <= 4; ++i)
        pages.push_back({QStringLiteral("page %1").arg(i), 0x80});
    const auto n = m.card.receive(pages);
    m.start();
    frmMain& w = *m.window;
    EXPECT_EQ(w.mnuEditCut->text(), QStringLiteral("ﾒｯｾｰｼﾞ削除(&D)"));
    EXPECT_EQ(w.mnuEditRec->text(), QStringLiteral("ﾒｯｾｰｼﾞ保護(&R)"));
    EXPECT_EQ(w.mnuEditFind->text(), QStringLiteral("ﾒｯｾｰｼﾞ検索(&S)"));
    EXPECT_EQ(w.mnuEdit->title(), QStringLiteral("編集(&E)"));
    const struct {
        QAction* action;
        const char* key;
        const char16_t* tip;
    } buttons[] = {{w.tbBackMsg, "BackMsg", u"１つ前のﾒｯｾｰｼﾞ"},
                   {w.tbForwardMsg, "ForwardMsg", u"１つ後のﾒｯｾｰｼﾞ"},
                   {w.tbSave, "Save", u"ﾒｯｾｰｼﾞ保護"},
                   {w.tbDelete, "Delete", u"ﾒｯｾｰｼﾞ削除"},
                   {w.tbFind, "Find", u"ﾒｯｾｰｼﾞ検索"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.action->data().toString(), QString::fromUtf8(b.key));
        EXPECT_EQ(b.action->toolTip(), QString::fromUtf16(b.tip));
        EXPECT_FALSE(b.action->icon().isNull()) << b.key;
        EXPECT_TRUE(w.tbToolBar->actions().contains(b.action)) << b.key;
    }

    ASSERT_EQ(m.list()->currentRow(), 3);
    w.tbForwardMsg->trigger(); // on the last line
    EXPECT_EQ(m.list()->currentRow(), 3);
    // From row 3 two steps back lead to row 1, the message n[1] that the protection and the
    // deletion below work on.
    w.tbBackMsg->trigger();
    w.tbBackMsg->trigger();
    EXPECT_EQ(m.list()->currentRow(), 1);
    EXPECT_EQ(m.messageList.ShownNumber, n[1]);

    m.card.clearLog();
    w.mnuEditRec->trigger();
    ASSERT_TRUE(m.card.settle());
    EXPECT_TRUE(m.lines()[1].startsWith(u"〆  2  26/12/20"));
    // The menu entry and the button toggle the same protection: the first call sends 1 for it, the
    // second 0. Taking it off leaves a full-width blank as the marker, not the two blanks of a
    // freshly listed read line.
    w.tbSave->trigger();
    ASSERT_TRUE(m.card.settle());
    EXPECT_TRUE(m.lines()[1].startsWith(u"\u3000  2  26/12/20"));
    EXPECT_EQ(m.card.commands(),
              (std::vector<std::string>{attributes(n[1], 1, 1), kRefresh, attributes(n[1], 0, 1), kRefresh}));

    // Two answers for two deletions: the button's is cancelled and leaves four rows, the menu's
    // goes ahead. The question names the row plus one, so row 1 is asked about as No2, and
    // afterwards the row above it, 0, is selected.
    m.card.prompts.answers = {Prompts::Answer::Cancel, Prompts::Answer::Ok};
    w.tbDelete->trigger();
    ASSERT_TRUE(m.card.settle());
    EXPECT_EQ(m.list()->count(), 4);
    w.mnuEditCut->trigger();
    ASSERT_TRUE(m.card.settle());
    ASSERT_EQ(m.card.prompts.shown.size(), 2u);
    EXPECT_EQ(m.card.prompts.shown[1].text, QStringLiteral("No2のメッセージを削除しますか？"));
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[2], n[3]}));
    EXPECT_EQ(m.list()->currentRow(), 0);
    EXPECT_EQ(m.status(), total(3));
}

TEST(MainWindowChannels, TheFindDialogListsMatchesAndKeepsTheChannel) {
    MainWindowRig m;
    const auto n = m.card.receive({{QStringLiteral("Meeting at three"), 0x80, 'A'},
                                  {QStringLiteral("meeting at four"), 0x80, 'B'},
                                  {QStringLiteral("会議は三時"), 0x80, 'A'},
                                  {QStringLiteral("Meeting moved"), 0x80, 'A'}});
    m.start();
    m.click(m.node(QStringLiteral("ACALL")));
    ASSERT_EQ(m.list()->count(), 3);

    m.window->mnuEditFind->trigger();
    frmFind* find = m.window->findDialog();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
    EXPECT_EQ(find->windowTitle(), QStringLiteral("ﾒｯｾｰｼﾞ検索"));
    EXPECT_EQ(find->Command1->text(), QStringLiteral("検索"));
    EXPECT_EQ(find->Command2->text(), QStringLiteral("閉じる"));
    EXPECT_TRUE(find->Text1->text().isEmpty());

    // The blanks typed around the word are not part of the match, as both hits start with it. Case
    // counts: "meeting at four" is left out.
    QTest::keyClicks(find->Text1, QStringLiteral(" Meeting "));
    QTest::mouseClick(find->Command1, Qt::LeftButton);
    ASSERT_TRUE(m.card.settle());
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[3]}));
    EXPECT_EQ(m.status(), total(2));
    // A search replaces the rows and the total but not the current channel.
    EXPECT_EQ(m.channels.CurrentChannelKey, QStringLiteral("ACALL"));
    EXPECT_EQ(m.channels.CurrentChannelCaption, QStringLiteral("Aｺｰﾙ"));

    find->Text1->setText(QStringLiteral("会議"));
    QTest::keyClick(find->Text1, Qt::Key_Return); // the default button
    ASSERT_TRUE(m.card.settle());
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[2]}));

    find->Text1->setText(QStringLiteral("nothing like this"));
    QTest::mouseClick(find->Command1, Qt::LeftButton);
    ASSERT_TRUE(m.card.settle());
    EXPECT_EQ(m.list()->count(), 0);
    EXPECT_EQ(m.status(), total(0));
    // A search without a hit is an ordinary empty list with a total of zero and raises no message
    // box.
    EXPECT_TRUE(m.card.prompts.shown.empty());

    // The toolbar's button brings the open dialog forward rather than opening a second one.
    m.window->tbFind->trigger();
    EXPECT_EQ(m.window->findDialog(), find);

    QTest::mouseClick(find->Command2, Qt::LeftButton);
    // A posted deletion waits for the event loop. Sending it here destroys the closed dialog at
    // once, so that findDialog() is null on the next line and the button has to open a new dialog
    // with an empty field.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m.window->findDialog(), nullptr);
    m.window->tbFind->trigger();
    ASSERT_NE(m.window->findDialog(), nullptr);
    EXPECT_TRUE(m.window->findDialog()->Text1->text().isEmpty());
    // Closing the dialog leaves the search's list.
    EXPECT_EQ(m.list()->count(), 0);
}

} // namespace
