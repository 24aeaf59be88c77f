#include "mainwindow/MainLayout.h"

#include <cmath>

namespace {

constexpr double kListGap = 40;         // between the tree and the list
constexpr double kListWidthShort = 140; // the list is W less the tree and this
constexpr double kPaneGap = 300;        // added to the pane's top, taken from its height
constexpr double kHeaderHeight = 250;
constexpr double kHeaderGap = 30; // the header row sits this far below the tree's top
constexpr double kHeaderWidths[3] = {700, 1000, 800};
constexpr double kLastHeaderShort = 150; // the last header is W less the tree, the others and this
constexpr double kTitleInset = 20;

// A size the window system takes; a negative one it refuses, and the control keeps what it had.
void setSize(double& target, double value) {
    if (value >= 0)
        target = value;
}

} // namespace

MainLayout::Controls MainLayout::designed() {
    Controls c;
    c.tree = {0, 705, 2016, 4800};
    c.list = {2130, 1095, 3570, 1815};
    c.pane = {2145, 2940, 3585, 2460};
    c.header = {Rect{2100, 750, 435, 270}, Rect{2550, 750, 900, 270}, Rect{3450, 765, 615, 285},
                Rect{4125, 765, 1575, 270}};
    c.title = {Rect{0, 12, 2016, 270}, Rect{2100, 15, 3615, 270}};
    c.headerCaption = {QString(), QStringLiteral("日時"), QStringLiteral("時間"), QString()};
    return c;
}

double MainLayout::resizedWidth(double width) {
    return width < kMinimumWidth ? kMinimumWidth : width;
}

double MainLayout::listHeightTaken(double wanted, const Frame& frame) {
    if (frame.listRowHeight <= 0)
        return wanted;
    const double rows = std::floor((wanted - frame.listFrameHeight) / frame.listRowHeight);
    return frame.listFrameHeight + std::max(0.0, rows) * frame.listRowHeight;
}

void MainLayout::SizeControls(float& X, const Frame& frame, Controls& c) {
    const double W = frame.width;
    const double H = frame.height;

    // 1. The tree is at least 1500 wide and leaves the list at least 1500 of W.
    if (X < kMinimumTreeWidth)
        X = static_cast<float>(kMinimumTreeWidth);
    if (X > W - kMinimumListWidth)
        X = static_cast<float>(W - kMinimumListWidth);

    // The header captions head the columns of the list lines; they are not sizes, so even a
    // minimised window takes them.
    c.headerCaption = {QStringLiteral("No"), QStringLiteral("日時"), QStringLiteral("時間"),
                       QStringLiteral("        メッセージ")};

    // A minimised window refuses every size and place; the panes stay as they are.
    if (frame.minimized)
        return;

    // 2. Tree width.
    setSize(c.tree.width, X);
    // 3. The list, right of the tree.
    c.list.left = X + kListGap;
    setSize(c.list.width, W - (c.tree.width + kListWidthShort));

    // 6. (needed by the header row) The tree starts under the title strip, which sits under the
    // toolbar while the toolbar shows.
    const double treeTop =
        frame.toolbarVisible ? frame.toolbarHeight + frame.titleStripHeight : frame.titleStripHeight;

    // 4. Column headers, side by side from the list's left. The row sits 30 below the tree's top:
    // at 750 while the toolbar shows, as designed, and moved up with the list while it is hidden, so
    // that the headers never cover the list's first rows.
    Rect& first = c.header[0];
    first.left = c.list.left;
    first.top = treeTop + kHeaderGap;
    setSize(first.width, kHeaderWidths[0]);
    setSize(first.height, kHeaderHeight);
    for (int i = 1; i < 4; ++i) {
        Rect& h = c.header[static_cast<size_t>(i)];
        const Rect& before = c.header[static_cast<size_t>(i - 1)];
        h.left = before.left + before.width;
        h.top = first.top;
        setSize(h.height, first.height);
        if (i < 3)
            setSize(h.width, kHeaderWidths[i]);
    }
    setSize(c.header[3].width,
            W - c.tree.width - kHeaderWidths[0] - kHeaderWidths[1] - kHeaderWidths[2] - kLastHeaderShort);

    // 5. Titles over the tree and over the list.
    setSize(c.title[0].width, c.tree.width);
    c.title[1].left = c.list.left + kTitleInset;
    setSize(c.title[1].width, c.list.width - 2 * kTitleInset);

    // 6. Tree top; 7. list top, under the list's title.
    c.tree.top = treeTop;
    c.list.top = treeTop + c.title[1].height;

    // 8. The tree runs from the title strip down to the status bar, or to the bottom of the window
    // while the status bar is hidden.
    const double statusShare = frame.statusBarVisible ? frame.statusBarHeight : 0;
    setSize(c.tree.height, H - (frame.titleStripTop + frame.titleStripHeight + statusShare));

    // 9. The list takes three fifths of the tree, in whole rows.
    const double wantedList = c.tree.height / 5 * 3;
    if (wantedList >= 0)
        setSize(c.list.height, listHeightTaken(wantedList, frame));

    // 10. The message pane under the list, as wide as the list, ending level with the tree. Its top
    // counts the status bar's height whether or not the bar shows: with the designed heights that
    // leaves a gap of 30 under the list.
    c.pane.top = c.list.top + c.list.height - frame.statusBarHeight + kPaneGap;
    c.pane.left = X + kListGap;
    setSize(c.pane.width, c.list.width);
    setSize(c.pane.height, c.tree.height - c.list.height - kPaneGap);
}
