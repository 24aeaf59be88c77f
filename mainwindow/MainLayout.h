#pragma once

#include <QString>
#include <array>

// The placement rule of the main window's panes, in twips: the channel tree on the left, the column
// headers, the message list and the message pane on the right. Pure arithmetic, so that it can be
// checked without a window; frmMain feeds it the window's measures and applies what comes out.
class MainLayout final {
public:
    struct Rect {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;

        bool operator==(const Rect&) const = default;
    };

    // The panes as they stand. SizeControls reads the former values and writes the new ones; a value
    // that the window system would refuse is not written, so the control keeps its former one.
    struct Controls {
        Rect tree;                  // tvTreeView
        Rect list;                  // List1
        Rect pane;                  // Picture1
        std::array<Rect, 4> header; // Label1 to Label4
        std::array<Rect, 2> title;  // lblTitle(0) and lblTitle(1), inside the title strip
        std::array<QString, 4> headerCaption;

        bool operator==(const Controls&) const = default;
    };

    // What the layout reads of the window.
    struct Frame {
        double width = 7545; // W, the window's outer width
        double height = 0;   // H, the client area below the menu bar
        bool minimized = false;
        bool toolbarVisible = true;
        double toolbarHeight = 420;
        double titleStripTop = 420;
        double titleStripHeight = 300;
        bool statusBarVisible = true;
        double statusBarHeight = 270;
        // The list shows whole rows only: its height is its frame plus a whole number of rows.
        // A row height of 0 takes any height.
        double listRowHeight = 0;
        double listFrameHeight = 0;
    };

    static constexpr double kMinimumWidth = 3000;
    static constexpr double kTreeWidthRequest = 2000; // what the window's own resize handling asks
    static constexpr double kMinimumTreeWidth = 1500;
    static constexpr double kMinimumListWidth = 1500; // the tree leaves at least this much of W

    // The controls as designed, before the first layout.
    static Controls designed();

    // Step 1 of the window's Resize: the width the window must take (never narrower than 3000).
    static double resizedWidth(double width);

    // Places and sizes the panes for a tree width of X, which is clamped in place first.
    static void SizeControls(float& X, const Frame& frame, Controls& controls);

    // The height that the list takes when asked for `wanted`.
    static double listHeightTaken(double wanted, const Frame& frame);
};
