// The main window's start-up under a real window manager, which frames the window, and so gives it
// its final size, only after it is shown. Run by support/under_wm.py on a virtual display.
#include "MainWindowRig.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// After start-up the newest message, at the foot of the list, is the selected line: on view and
// highlighted, with the pane showing it, as after any refill; the line was selected before the
// window had its size.
TEST(MainWindowStartUnderWindowManager, TheNewestLineIsOnViewAndHighlighted) {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    for (const int pages : {3, 14, 15, 40}) {
        MainWindowRig rig;
        std::vector<QString> texts;
        for (int i = 1; i <= pages; ++i)
            texts.push_back(QStringLiteral("ページ%1").arg(i));
        rig.receive(texts);
        rig.start();
        QWidget& window = *rig.window;
        // Until the window manager has framed the window and it has stopped changing size.
        QSize last;
        int still = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const bool framed = window.windowHandle() && !window.windowHandle()->frameMargins().isNull();
                still = framed && window.size() == last ? still + 1 : 0;
                last = window.size();
                return still >= 10;
            },
            10000));
        const QListWidget& list = *rig.window->List1;
        ASSERT_EQ(list.count(), pages);
        EXPECT_EQ(list.currentRow(), pages - 1) << pages;
        ASSERT_NE(list.currentItem(), nullptr);
        EXPECT_TRUE(list.currentItem()->isSelected()) << pages;
        EXPECT_EQ(list.selectedItems().size(), 1) << pages;
        const QRect row = list.visualItemRect(list.currentItem());
        EXPECT_TRUE(row.top() >= 0 && row.bottom() < list.viewport()->height())
            << pages << ": row at " << row.top() << ".." << row.bottom() << " in a viewport of "
            << list.viewport()->height();
    }
}

} // namespace
