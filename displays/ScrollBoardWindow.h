#pragma once

#include "displays/DisplayWindow.h"
#include "displays/ScrollBoard.h"
#include "viewer/FontTextMetrics.h"

// A scrolling board: each message of the feed runs across the window from right to left on a
// surface exactly as large as its text. The text is drawn once onto the surface, at its first step;
// every later tick only moves the surface, so the window neither repaints nor re-shapes the text.
class ScrollBoardWindow : public DisplayWindow {
    Q_OBJECT
public:
    void load() final;
    const ScrollBoard& board() const { return board_; }

protected:
    struct Design {
        QColor textColor;
        double fontPoints;
        ScrollBoard::Design board;
    };
    ScrollBoardWindow(ExternalDisplays& displays, const Design& design);

    // Places the window as it is designed to stand (step 2 of the load).
    virtual void placeWindow() = 0;

private:
    void Timer1_Timer();
    // The window's outer width, where a message starts.
    double outerWidth() const;
    // Puts the surface where the board says and draws the text on it the first time it moves.
    void showSurface(ScrollBoard::Tick tick);

    QFont font_;
    FontTextMetrics metrics_;
    ScrollBoard board_;
    bool drawn_ = false; // the surface carries its message's text
};
