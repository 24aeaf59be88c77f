#include "displays/ScrollBoard.h"

#include "displays/ExternalDisplays.h"
#include "viewer/TextMetrics.h"

namespace {
constexpr double kSmallBoardLift = 500; // twips between the screen's bottom and the old lower edge
constexpr double kSmallBoardHeight = 900;
} // namespace

ScrollBoard::ScrollBoard(ExternalDisplays& displays, const TextMetrics& surfaceFont, Design design)
    : displays_(displays), metrics_(surfaceFont), design_(design) {
}

void ScrollBoard::load(double windowOuterWidth) {
    displays_.BuildDisplayFeed();
    displays_.FeedIndex = 1;
    StartBoardMessage(displays_.feedText(1), windowOuterWidth);
}

ScrollBoard::Tick ScrollBoard::tick(double windowOuterWidth) {
    if (displays_.FeedIndex < displays_.DisplayCount() + 1) {
        // Some of the surface has not yet passed the window's left edge.
        if (surface_.left > -surface_.width) {
            ScrollBoardStep(design_.step, displays_.feedText(displays_.FeedIndex));
            return Tick::Moved;
        }
        ++displays_.FeedIndex;
    } else {
        // The cycle is over: the next one shows the current channel as it is now.
        displays_.BuildDisplayFeed();
        displays_.FeedIndex = 1;
    }
    StartBoardMessage(displays_.feedText(displays_.FeedIndex), windowOuterWidth);
    return Tick::Started;
}

void ScrollBoard::StartBoardMessage(const QString& text, double windowOuterWidth) {
    text_ = text;
    surface_.top = design_.surfaceTop;
    surface_.left = windowOuterWidth;
    surface_.height = metrics_.textHeight(text);
    surface_.width = metrics_.textWidth(text);
}

void ScrollBoard::ScrollBoardStep(double step, const QString& text) {
    surface_.left -= step;
    text_ = text;
}

ScrollBoard::Surface ScrollBoard::smallBoardPlacement(double screenWidth, double screenHeight,
                                                      double heightBefore) {
    return Surface{0, screenHeight - heightBefore - kSmallBoardLift, screenWidth, kSmallBoardHeight};
}
