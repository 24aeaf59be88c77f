/*
 * Checks the main window's layout arithmetic on plain numbers, with no window shown. A Frame
 * describes the window, SizeControls turns it and a requested tree width into rectangles, and the
 * tests compare these with tables worked out by hand. SizeControls changes the Controls it is
 * given, so a size it leaves alone keeps its former value; several tests start from a known layout
 * to see that.
 */
#include "mainwindow/MainLayout.h"

#include <gtest/gtest.h>

namespace {

using Rect = MainLayout::Rect;

// Fields not set here keep Frame's defaults; the tops of 720 and 990 expected below are those of a
// window with both bars shown.
MainLayout::Frame frameOf(double width, double height) {
    MainLayout::Frame f;
    f.width = width;
    f.height = height;
    return f;
}

// Takes the controls by value, so the caller's former layout stays unchanged for comparison.
// SizeControls also writes the clamped tree width back into x, which is dropped here.
MainLayout::Controls laidOut(const MainLayout::Frame& f, MainLayout::Controls c = MainLayout::designed()) {
    float x = static_cast<float>(MainLayout::kTreeWidthRequest);
    MainLayout::SizeControls(x, f, c);
    return c;
}

TEST(MainLayout, PlacesThePanesAcrossTheWidth) {
    // The list starts 40 right of the tree and is the window's width less the tree and 140: 7545 -
    // 2000 - 140 = 5405. The last header gets what the first three leave, less 10: 5405 - 2500 -
    // 10 = 2895. At 3500 that would be 1360 - 2510, below zero, so its width is kept.
    struct Case {
        double width;
        double tree, listLeft, listWidth;
        double headerLeft[4];
        double lastHeaderWidth; // negative: the header keeps its former width
    } cases[] = {
        {7545, 2000, 2040, 5405, {2040, 2740, 3740, 4540}, 2895},
        {3500, 2000, 2040, 1360, {2040, 2740, 3740, 4540}, -1},
        {3200, 1700, 1740, 1360, {1740, 2440, 3440, 4240}, -1},
        {3000, 1500, 1540, 1360, {1540, 2240, 3240, 4040}, -1},
        {9000, 2000, 2040, 6860, {2040, 2740, 3740, 4540}, 4350},
    };
    for (const Case& k : cases) {
        const MainLayout::Controls former = MainLayout::designed();
        const MainLayout::Controls c = laidOut(frameOf(k.width, 5000), former);
        SCOPED_TRACE(k.width);
        EXPECT_EQ(c.tree.left, 0);
        EXPECT_EQ(c.tree.top, 720);
        EXPECT_EQ(c.tree.width, k.tree);
        EXPECT_EQ(c.list.left, k.listLeft);
        EXPECT_EQ(c.list.width, k.listWidth);
        EXPECT_EQ(c.list.top, 990);
        EXPECT_EQ(c.pane.left, k.listLeft);
        EXPECT_EQ(c.pane.width, k.listWidth);
        const double widths[3] = {700, 1000, 800};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.header[i].left, k.headerLeft[i]) << i;
            EXPECT_EQ(c.header[i].top, 750) << i;
            EXPECT_EQ(c.header[i].height, 250) << i;
            if (i < 3) {
                EXPECT_EQ(c.header[i].width, widths[i]) << i;
            }
        }
        EXPECT_EQ(c.header[3].width, k.lastHeaderWidth >= 0 ? k.lastHeaderWidth : former.header[3].width);
        EXPECT_EQ(c.title[0].width, k.tree);
        EXPECT_EQ(c.title[1].left, k.listLeft + 20);
        EXPECT_EQ(c.title[1].width, k.listWidth - 40);
        EXPECT_EQ(c.title[0].top, 12);
        EXPECT_EQ(c.title[1].top, 15);
        EXPECT_EQ(c.headerCaption[0], QStringLiteral("No"));
        EXPECT_EQ(c.headerCaption[3], QStringLiteral("        メッセージ"));
    }
}

TEST(MainLayout, ClampsTheRequestedTreeWidthInPlace) {
    // The tree gets at least 1500 and leaves at least 1500 of the window beside it: at 7545 a
    // request of 7000 becomes 6045, and at 3000 both limits meet at 1500.
    struct Case {
        float request;
        double width;
        float clamped;
    } cases[] = {{2000, 7545, 2000}, {1000, 7545, 1500}, {1499.5f, 7545, 1500}, {7000, 7545, 6045},
                 {2000, 3200, 1700}, {2000, 3000, 1500}, {1500, 3000, 1500}};
    for (const Case& k : cases) {
        float x = k.request;
        MainLayout::Controls c = MainLayout::designed();
        MainLayout::SizeControls(x, frameOf(k.width, 5000), c);
        EXPECT_EQ(x, k.clamped) << k.request << " in " << k.width;
        EXPECT_EQ(c.tree.width, k.clamped);
    }
}

TEST(MainLayout, AWindowNarrowerThan3000IsWidenedBack) {
    struct Case {
        double dragged, taken;
    } cases[] = {{1000, 3000}, {2999, 3000}, {3000, 3000}, {3001, 3001}, {7545, 7545}};
    for (const Case& k : cases)
        EXPECT_EQ(MainLayout::resizedWidth(k.dragged), k.taken) << k.dragged;
    // Where the window snaps back to, the tree is 1500 wide.
    EXPECT_EQ(laidOut(frameOf(MainLayout::resizedWidth(2400), 5000)).tree.width, 1500);
}

TEST(MainLayout, StacksListAndPaneDownToTheStatusBar) {
    // In the "whole rows" case the list's 2406 is cut to its frame plus full rows: (2406 - 60) /
    // 195 gives 12 rows, and 12 * 195 + 60 = 2400. The pane moves up by the 6 left over and grows
    // by the same, so its bottom stays at 4730.
    struct Case {
        const char* name;
        bool toolbar, statusBar;
        double rowHeight, frameHeight;
        Rect tree, list, pane;
        double headerTop;
    } cases[] = {
        // Tree 720..4730 (the status bar's top); list three fifths of it; a gap of 30; the pane ends
        // level with the tree.
        {"both bars",
         true,
         true,
         0,
         0,
         {0, 720, 2000, 4010},
         {2040, 990, 5405, 2406},
         {2040, 3426, 5405, 1304},
         750},
        {"whole rows",
         true,
         true,
         195,
         60,
         {0, 720, 2000, 4010},
         {2040, 990, 5405, 2400},
         {2040, 3420, 5405, 1310},
         750},
        {"toolbar hidden",
         false,
         true,
         0,
         0,
         {0, 300, 2000, 4430},
         {2040, 570, 5405, 2658},
         {2040, 3258, 5405, 1472},
         330},
        {"status bar hidden",
         true,
         false,
         0,
         0,
         {0, 720, 2000, 4280},
         {2040, 990, 5405, 2568},
         {2040, 3588, 5405, 1412},
         750},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MainLayout::Frame f = frameOf(7545, 5000);
        f.toolbarVisible = k.toolbar;
        // The tree starts 300 below the title strip's top, so hiding the toolbar lifts everything
        // by 420 and makes the tree that much taller.
        f.titleStripTop = k.toolbar ? 420 : 0;
        f.statusBarVisible = k.statusBar;
        f.listRowHeight = k.rowHeight;
        f.listFrameHeight = k.frameHeight;
        const MainLayout::Controls c = laidOut(f);
        EXPECT_EQ(c.tree, k.tree);
        EXPECT_EQ(c.list, k.list);
        EXPECT_EQ(c.pane, k.pane);
        for (const Rect& h : c.header)
            EXPECT_EQ(h.top, k.headerTop);
    }
}

TEST(MainLayout, AWindowTooLowKeepsTheHeightsThatWouldComeOutNegative) {
    // A full-height layout supplies the values to fall back on: tree 4010, list 2406, pane 1304.
    const MainLayout::Controls before = laidOut(frameOf(7545, 5000));
    struct Case {
        double height;
        bool treeKept, listKept, paneKept;
    } cases[] = {
        {1740, false, false, false}, // tree 750, list 450, pane 0
        {1200, false, false, true},  // tree 210, list 126, pane would be -216
        {990, false, false, true},   // tree 0, list 0, pane would be -300
        {800, true, false, false},   // tree would be -190: it keeps 4010, the list and pane follow it
        {0, true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.height);
        const MainLayout::Controls c = laidOut(frameOf(7545, k.height), before);
        // 990 is the tree's top at 720 plus 270 for the status bar. A height of exactly 0 is still
        // taken; only a negative one is refused.
        const double tree = k.treeKept ? before.tree.height : k.height - 990;
        EXPECT_EQ(c.tree.height, tree);
        EXPECT_EQ(c.list.height, k.listKept ? before.list.height : tree / 5 * 3);
        // The 300 is the 270 by which the list starts below the tree's top plus the gap of 30. A
        // kept tree height feeds this sum too: at 800 it gives 4010 - 2406 - 300 = 1304.
        const double pane = k.paneKept ? before.pane.height : tree - c.list.height - 300;
        EXPECT_EQ(c.pane.height, pane);
        EXPECT_GE(c.tree.height, 0);
        EXPECT_GE(c.list.height, 0);
        EXPECT_GE(c.pane.height, 0);
        // The widths and places still follow the window.
        EXPECT_EQ(c.list.width, 5405);
        // 990 - 270 is the tree's top, so the pane sits 30 below the list's end even when its own
        // height was kept.
        EXPECT_EQ(c.pane.top, 990 + c.list.height - 270 + 300);
    }
}

TEST(MainLayout, AMinimisedWindowKeepsEverySizeAndPlace) {
    const MainLayout::Controls before = laidOut(frameOf(7545, 5000));
    // Laid out normally, this width would narrow the tree from 2000 to 1500, so equality with the
    // former layout shows that the flag stops the whole calculation.
    MainLayout::Frame f = frameOf(3000, 100);
    f.minimized = true;
    const MainLayout::Controls c = laidOut(f, before);
    EXPECT_EQ(c, before);
}

} // namespace
