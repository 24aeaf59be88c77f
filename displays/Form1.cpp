#include "displays/Form1.h"

#include "platform/MakeTopmost.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

Form1::Form1(ExternalDisplays& displays)
    : FlashPanelWindow(displays, QColor(255, 0, 0), designedFont(fontnames::RoundGothic, 48)) {
    setObjectName(QStringLiteral("Form1"));
}

void Form1::load() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Opened maximised: the window has its maximised size from the load on.
    if (screen)
        setGeometry(screen->availableGeometry());
    // The surface: 300 twips in from either side, 1400 down, as high as the screen.
    const double left = 300;
    Picture1->setGeometry(twips::rect(left, 1400, twips::fromPixels(area.width()) - 2 * left,
                                      twips::fromPixels(area.height())));
    Picture1->clear();
    applyColorSetting();
    MakeTopmost(*this);
    startCycle(1);
}

void Form1::showDesigned() {
    showMaximized();
}
