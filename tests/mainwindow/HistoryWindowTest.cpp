/*
 * Drives the history window through its own widgets and checks what it lists, draws, searches,
 * loads while scrolling and exports. HistoryWindowRig writes a small archive to a temporary file,
 * has History open that file and puts the window over it. Results come in later, through the event
 * loop, so after changing a filter the tests wait for the status text or a row count before they
 * look at the rows. The last test uses MainWindowRig instead, to check the menu entry that belongs
 * to this window.
 */
#include "../history/HistoryFixtures.h"
#include "MainWindowRig.h"
#include "NoticeRecorder.h"
#include "history/History.h"
#include "history/HistoryArchive.h"
#include "history/HistoryResults.h"
#include "mainwindow/frmHistory.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"
#include "viewer/LinkActivation.h"
#include "viewer/LinkDoubles.h"
#include "viewer/MessagePane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A page as a reading gives it; read unless the case says otherwise.
MessageRecord page(qint32 number, const QString& text, QDateTime at, quint8 state = MessageState::Read, char call = 'A') {
    return cardPage(number, text, at, state, call);
}

// The history window over an archive of `extra` filler pages and three pages worth searching for.
struct HistoryWindowRig {
    // Declared first so that it is destroyed last: the folder with the database outlives the
    // History working on it.
    QTemporaryDir dir;
    NoticeRecorder notices;
    RecordingLauncher urls;
    RecordingAutomation maps;
    qint16 webMap = 1;
    QString notice;
    // Must stay below the recorders, webMap and notice, because members are initialised in the
    // order they are declared.
    LinkActivation links{urls, maps, webMap, [this](const QString& t) { notice = t; }};
    std::unique_ptr<History> history;
    frmHistory* window = nullptr;

    explicit HistoryWindowRig(int extra = 0) {
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            // The block ends the archive object's life before History opens the same file below.
            HistoryArchive archive;
            archive.open(path);
            std::vector<MessageRecord> card;
            const QDateTime first(QDate(2026, 11, 1), QTime(8, 0));
            // The three pages go in newest first. They differ in state, in call letter and in how
            // their text is written (full-width, half-width katakana, plain lower case), so one
            // filter can pick out one of them.
            card.push_back(page(3, QStringLiteral("ＡＢＣ会議 http://example.jp/a 参照"), QDateTime(QDate(2026, 12, 3), QTime(9, 5)),
                                MessageState::Protected, 'B'));
            card.push_back(page(2, QStringLiteral("ｶﾀｶﾅの連絡"), QDateTime(QDate(2026, 12, 2), QTime(12, 30)), MessageState::Unread, 'C'));
            card.push_back(page(1, QStringLiteral("abc の件"), QDateTime(QDate(2026, 12, 1), QTime(7, 0))));
            archive.recordReading(QStringLiteral("/card"), card, 1);
            std::vector<MessageRecord> filler;
            // Filler pages are a minute apart from 8:00 on 1 November. Even number 699 falls at
            // 19:39 that day, so they are older than the three pages above. Inserting at the front
            // keeps them newest first.
            for (int n = 0; n < extra; ++n)
                filler.insert(filler.begin(), page(1000 + n, QStringLiteral("埋め草 %1").arg(n), first.addSecs(60 * n)));
            // Imports in slices of at most 411 pages: 700 fillers go in as 411 and then 289.
            for (size_t at = 0; at < filler.size(); at += 411)
                archive.importPages(QStringLiteral("/old"), {filler.begin() + at, filler.begin() + std::min(filler.size(), at + 411)}, 1);
        }
        history = std::make_unique<History>(path, notices);
        // wait() counts only signals that arrive while it runs, so this relies on History
        // reporting the opening from the event loop, after open() has returned.
        QSignalSpy opened(history.get(), &History::opened);
        history->open();
        EXPECT_TRUE(opened.wait(10000));
        window = new frmHistory(*history, links);
        window->show();
        waitForCount();
    }
    // The window holds on to the history and the links, so it goes before the members are
    // destroyed.
    ~HistoryWindowRig() { delete window; }

    // The count in the status text marks a finished search. After a filter change this tells the
    // new result from the old one only if the window takes the former count away when the search
    // starts.
    void waitForCount() {
        QTRY_VERIFY_WITH_TIMEOUT(window->lblStatus->text().contains(u'件'), 10000);
    }
    void search(const QString& text) {
        // As an input method puts its text in, then Enter.
        window->txtSearch->setText(text);
        QTest::keyClick(window->txtSearch, Qt::Key_Return);
        waitForCount();
    }
    // Gives the rows loaded so far, which can be fewer than the count in the status text.
    QStringList lines() const {
        QStringList out;
        for (int r = 0; r < window->results().rowCount(); ++r)
            out << window->results().index(r).data().toString();
        return out;
    }
};

TEST(HistoryWindow, ListsNewestFirstInTheListsLineFormatAndDrawsTheSelectedPageWithItsLink) {
    HistoryWindowRig rig;
    const QStringList lines = rig.lines();
    ASSERT_EQ(lines.size(), 3);
    // The message list's line with the date in full.
    EXPECT_EQ(lines[0], QStringLiteral("〆  1  2026/12/03   9:05  ＡＢＣ会議 http://example.jp/a 参照"));
    EXPECT_EQ(lines[1], QStringLiteral("♪  2  2026/12/02  12:30  ｶﾀｶﾅの連絡"));
    EXPECT_EQ(lines[2], QStringLiteral("    3  2026/12/01   7:00  abc の件"));
    EXPECT_TRUE(rig.window->lblStatus->text().startsWith(QStringLiteral("3件 見つかりました")));
    // The newest page is selected and drawn, its web link clickable in the pane as in the main window.
    const MessageLink& link = rig.window->pane().ActiveLink;
    EXPECT_EQ(link.Text, QStringLiteral("http://example.jp/a"));
    // The link's place is in twips while the mouse works in pixels. The few pixels added put the
    // click inside the text, not on its edge.
    const QPoint inside(twips::toPixels(link.X) + 4, twips::toPixels(link.Y) + 6);
    QTest::mouseClick(rig.window->picMessage, Qt::LeftButton, {}, inside);
    ASSERT_EQ(rig.urls.opened.size(), 1u);
    EXPECT_EQ(rig.urls.opened[0].url, QStringLiteral("http://example.jp/a"));
    // Another line, by the keyboard: a page without a link leaves nothing clickable.
    rig.window->lstResults->setFocus();
    QTest::keyClick(rig.window->lstResults, Qt::Key_Down);
    EXPECT_EQ(rig.window->pane().shownText().trimmed(), QStringLiteral("ｶﾀｶﾅの連絡"));
    EXPECT_EQ(rig.window->pane().ActiveLink.Kind, MessageLink::LinkNone);
}

TEST(HistoryWindow, SearchBoxDatesCallAndStateNarrowTheResults) {
    HistoryWindowRig rig;
    // Typed: the search runs after a short pause.
    QTest::keyClicks(rig.window->txtSearch, QStringLiteral("ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines().size(), 2, 5000); // ＡＢＣ and abc
    // Full-width katakana has to find the half-width text, as ABC found both the full-width and
    // the lower-case page.
    rig.search(QStringLiteral("カタカナ"));
    ASSERT_EQ(rig.lines().size(), 1);
    EXPECT_TRUE(rig.lines()[0].endsWith(QStringLiteral("ｶﾀｶﾅの連絡")));
    rig.search(QString());
    // The date is set before the box is ticked, so the filter starts with the right day. The day
    // itself counts: the pages of 2 and 3 December stay, that of 1 December goes.
    rig.window->dtpFrom->setDate(QDate(2026, 12, 2));
    rig.window->chkFrom->setChecked(true);
    rig.waitForCount();
    EXPECT_EQ(rig.lines().size(), 2);
    rig.window->cboCall->setCurrentIndex(3); // C
    rig.waitForCount();
    EXPECT_EQ(rig.lines().size(), 1);
    rig.window->cboCall->setCurrentIndex(0);
    // The date limit is still on here; the protected page of 3 December passes both filters.
    rig.window->cboState->setCurrentIndex(3); // 保護
    rig.waitForCount();
    ASSERT_EQ(rig.lines().size(), 1);
    EXPECT_TRUE(rig.lines()[0].startsWith(u'〆'));
    EXPECT_TRUE(rig.window->lblStatus->text().startsWith(QStringLiteral("1件")));
}

TEST(HistoryWindow, ResultsComeAPageAtATimeAsTheListIsScrolled) {
    HistoryWindowRig rig(700);
    EXPECT_EQ(rig.window->results().rowCount(), History::kPageSize);
    EXPECT_TRUE(rig.window->lblStatus->text().startsWith(QStringLiteral("703件")));
    // Further rows load when the list reaches its end, so the loop scrolls down and waits for
    // growth. The limit of ten rounds keeps a list that stops short of 703 from looping on.
    for (int round = 0; round < 10 && rig.window->results().rowCount() < 703; ++round) {
        const int before = rig.window->results().rowCount();
        rig.window->lstResults->scrollToBottom();
        QScrollBar* bar = rig.window->lstResults->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(rig.window->results().rowCount() > before, 5000);
    }
    const QStringList lines = rig.lines();
    ASSERT_EQ(lines.size(), 703);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("参照"))); // newest first, no page twice
    // The oldest filler ends the list. The blank before the 0 keeps numbers such as 10 or 100 from
    // matching.
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("埋め草 0")));
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 703);
}

TEST(HistoryWindow, ExportsTheResultsToTheChosenFile) {
    HistoryWindowRig rig;
    rig.search(QStringLiteral("abc"));
    const QString file = rig.dir.filePath(QStringLiteral("out.csv"));
    // Stands in for the user's choice of file and encoding, so no dialog has to be answered.
    rig.window->setChooseExport([&](QWidget*) {
        return std::optional(frmHistory::ExportTarget{file, historycsv::Encoding::Utf8WithBom});
    });
    QSignalSpy finished(rig.window, &frmHistory::exportFinished);
    rig.window->exportCsv(false);
    // As with the opening, the export has to finish after exportCsv has returned for this wait to
    // see it.
    ASSERT_TRUE(finished.wait(10000));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = in.readAll().split('\n');
    ASSERT_EQ(rows.size(), 4); // the header, two pages, the end of the last line
    // The UTF-8 byte order mark stands once, ahead of the header; the pages follow newest first.
    EXPECT_TRUE(rows[0].startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(rows[1].startsWith("2026-12-03T09:05,B,"));
    EXPECT_TRUE(rows[2].startsWith("2026-12-01T07:00,A,"));
}

// The main window's entry: after the designed ones in the View menu, Ctrl+H, with an access key no
// designed entry of the menu bar uses.
TEST(HistoryWindow, OpensFromTheViewMenuByAnAccessKeyOfItsOwnAndCtrlH) {
    MainWindowRig rig;
    rig.start();
    QAction* entry = rig.window->mnuViewHistory;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(rig.window->mnuView->actions().last(), entry);
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    // Gives the character after the first ampersand in upper case, or a null QChar when there is
    // no ampersand or nothing follows it.
    auto keyOf = [](const QString& caption) {
        const qsizetype at = caption.indexOf(u'&');
        return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toUpper() : QChar();
    };
    // Walks nested menus too, so a K deep in a submenu also counts as a clash. The entry itself is
    // skipped, or its own K would be found. A std::function is used because the lambda calls
    // itself.
    std::function<void(const QMenu*, QStringList&)> collect = [&](const QMenu* menu, QStringList& keys) {
        for (const QAction* a : menu->actions()) {
            if (a != entry && !keyOf(a->text()).isNull())
                keys << QString(keyOf(a->text()));
            if (a->menu())
                collect(a->menu(), keys);
        }
    };
    QStringList keys;
    for (const QAction* top : rig.window->menuBar()->actions()) {
        keys << QString(keyOf(top->text()));
        collect(top->menu(), keys);
    }
    EXPECT_EQ(QString(keyOf(entry->text())), QStringLiteral("K"));
    EXPECT_FALSE(keys.contains(QStringLiteral("K"))) << keys.join(u' ').toStdString();
}

} // namespace
