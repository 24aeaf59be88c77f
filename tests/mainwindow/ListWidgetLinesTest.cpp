// The window's list box as the message list's lines: a refill rewrites the rows in place. What the
// list then shows, where it is scrolled, what is selected and where the focus is must be what a list
// emptied and filled afresh shows.
#include "mainwindow/ListWidgetLines.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList numbered(int count, int first) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("♪%1  message %2").arg(i + 1, 3).arg(first + i);
    return lines;
}

struct Box {
    QWidget window;
    QListWidget* list = new QListWidget(&window);
    ListWidgetLines lines{*list};

    Box() {
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->resize(300, 200);
        window.resize(320, 220);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The check's refill: the lines, then the newest selected.
    void refill(const QStringList& all) {
        lines.setLines(all);
        lines.selectLine(static_cast<int>(all.size()) - 1);
        QCoreApplication::processEvents();
    }
};

TEST(ListWidgetLines, ARefillRewritesOnlyTheRowsThatChangedAndEndsAsAFreshFill) {
    const struct {
        const char* name;
        QStringList before, after;
        int userRow;    // the row the user selected and scrolled to before the refill; -1 none
        int rewritten;  // rows whose text changed in place
    } cases[] = {
        {"a page on a full card: every line renumbered", numbered(60, 0), numbered(60, 1), 59, 60},
        {"a page on a card with room: one line more", numbered(40, 0), numbered(41, 0), 39, 0},
        {"the user away from the newest line", numbered(60, 0), numbered(60, 1), 3, 60},
        {"the same card again", numbered(60, 0), numbered(60, 0), 59, 0},
        {"a smaller channel", numbered(60, 0), numbered(5, 100), 59, 5},
        {"a larger channel", numbered(5, 100), numbered(60, 0), 4, 5},
        {"from an empty list", {}, numbered(30, 0), -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box ours;
        Box fresh;
        ours.refill(c.before);
        if (c.userRow >= 0) {
            ours.list->setCurrentRow(c.userRow);
            ours.list->scrollToItem(ours.list->item(c.userRow), QAbstractItemView::PositionAtTop);
        }
        ours.list->setFocus();
        QCoreApplication::processEvents();
        std::vector<const QListWidgetItem*> itemsBefore;
        for (int i = 0; i < ours.list->count(); ++i)
            itemsBefore.push_back(ours.list->item(i));

        QSignalSpy changed(ours.list->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy rows(ours.list, &QListWidget::currentRowChanged);
        ours.lines.setLines(c.after);
        EXPECT_EQ(ours.lines.selectedLine(), -1);
        EXPECT_EQ(changed.count(), c.rewritten);
        ours.lines.selectLine(static_cast<int>(c.after.size()) - 1);
        QCoreApplication::processEvents();
        // The selection handling ran for the newest line, as after a fresh fill.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.last().at(0).toInt(), c.after.size() - 1);

        fresh.list->clear();
        fresh.refill(c.after);
        ASSERT_EQ(ours.lines.lineCount(), c.after.size());
        for (int i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(ours.lines.line(i), c.after[i]) << i;
        // The rows kept are the same items.
        for (size_t i = 0; i < itemsBefore.size() && i < static_cast<size_t>(c.after.size()); ++i)
            EXPECT_EQ(ours.list->item(static_cast<int>(i)), itemsBefore[i]) << i;
        EXPECT_EQ(ours.list->selectedItems().size(), 1);
        EXPECT_EQ(ours.list->currentRow(), c.after.size() - 1);
        EXPECT_EQ(ours.list->verticalScrollBar()->value(), fresh.list->verticalScrollBar()->value());
        EXPECT_EQ(ours.list->verticalScrollBar()->maximum(), fresh.list->verticalScrollBar()->maximum());
        EXPECT_EQ(ours.window.focusWidget(), ours.list);
        // The same pixels, each list in its window made active with the focus on the list.
        const auto drawn = [](Box& box) {
            box.list->setFocus();
            box.window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box.window));
            EXPECT_TRUE(box.list->hasFocus());
            return box.list->viewport()->grab().toImage();
        };
        const QImage ourImage = drawn(ours);
        EXPECT_EQ(ourImage, drawn(fresh));
    }
}

} // namespace
