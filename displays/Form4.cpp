#include "displays/Form4.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

Form4::Form4(ExternalDisplays& displays)
    : ScrollBoardWindow(displays, Design{QApplication::palette().color(QPalette::ButtonText), 72,
                                         ScrollBoard::Design{3200, 180}}) {
    setObjectName(QStringLiteral("Form4"));
}

// The window opens maximised: it has the maximised size from its load on, so the first message
// starts at the right edge of the whole screen.
void Form4::placeWindow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

void Form4::showDesigned() {
    showMaximized();
}
