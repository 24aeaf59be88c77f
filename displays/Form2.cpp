#include "displays/Form2.h"

#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr double kDesignedWidth = 4800; // the window as designed, before the load places it
} // namespace

Form2::Form2(ExternalDisplays& displays)
    : ScrollBoardWindow(displays, Design{QColor(255, 0, 0), 14.25, ScrollBoard::Design{160, 60}}) {
    setObjectName(QStringLiteral("Form2"));
    // A tool window stays out of the task bar.
    setWindowFlag(Qt::Tool, true);
    resize(twips::toPixels(kDesignedWidth), twips::toPixels(ScrollBoard::kSmallBoardDesignedHeight));
}

void Form2::placeWindow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // The window is new at every load, so its height before the placement is the designed one.
    const ScrollBoard::Surface place =
        ScrollBoard::smallBoardPlacement(twips::fromPixels(area.width()), twips::fromPixels(area.height()),
                                         ScrollBoard::kSmallBoardDesignedHeight);
    // The placement is of the outer window; the frame the desktop adds is taken off the client.
    placeOuter(twips::rect(place.left, place.top, place.width, place.height).translated(area.topLeft()));
}
