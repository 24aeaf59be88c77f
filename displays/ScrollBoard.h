#pragma once

#include <QString>

class ExternalDisplays;
class TextMetrics;

// The running text of a scrolling board, in twips of the window's client area: the surface that
// carries the message is exactly as large as its text and is moved, never the text inside it.
// A message enters just beyond the window's right edge, moves left one step a tick until its last
// character has gone out at the left, and the next one is put at the right edge on the same tick.
class ScrollBoard final {
public:
    struct Design {
        double surfaceTop; // twips from the top of the client area
        double step;       // twips to the left per tick
    };
    struct Surface {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
    };
    // What a tick did to the surface.
    enum class Tick {
        Moved,   // moved one step left; the message is drawn on it
        Started, // cleared, sized for the next message and put at the right edge
    };

    ScrollBoard(ExternalDisplays& displays, const TextMetrics& surfaceFont, Design design);

    // The board's load: a fresh feed, FeedIndex 1 and the first message at the right edge.
    void load(double windowOuterWidth);
    // One tick of the board's timer.
    Tick tick(double windowOuterWidth);

    // Clears the surface and puts it, sized for the text, just beyond the window's right edge.
    // Nothing is drawn yet.
    void StartBoardMessage(const QString& text, double windowOuterWidth);
    // Moves the surface left by the step; the text is drawn at its top-left corner.
    void ScrollBoardStep(double step, const QString& text);

    const Surface& surface() const { return surface_; }
    // The text the surface carries; it is drawn from the first step on.
    const QString& text() const { return text_; }

    // The small board's window: full screen width, 900 twips high, its top edge the screen height
    // less its height before this placement less 500 twips (the top is worked out before the height
    // changes).
    static Surface smallBoardPlacement(double screenWidth, double screenHeight, double heightBefore);
    static constexpr double kSmallBoardDesignedHeight = 345;

private:
    ExternalDisplays& displays_;
    const TextMetrics& metrics_;
    Design design_;
    Surface surface_;
    QString text_;
};
