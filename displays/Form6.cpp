#include "displays/Form6.h"

#include "displays/ExternalDisplays.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QWindow>

Form6::Form6(ExternalDisplays& displays)
    : FlashPanelWindow(displays, QApplication::palette().color(QPalette::WindowText),
                       designedFont(fontnames::PGothic, 12)) {
    setObjectName(QStringLiteral("Form6"));
    // The designed rectangle is the window's outer one, frame included.
    placeOuter(twips::rect(645, 930, 4215, 1200));
    Picture1->setGeometry(twips::rect(75, 120, 4065, 945));
}

void Form6::load() {
    startCycle(2);
}

void Form6::paintEvent(QPaintEvent* event) {
    FlashPanelWindow::paintEvent(event);
    applyColorSetting();
    DrawPanelMessage(displays_.feedText(1));
}

// An uncovered window is only copied back from what was last drawn, without a paint of its own;
// the panel repaints, so that what it shows after an uncover is what a repaint shows.
bool Form6::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        update();
    return FlashPanelWindow::eventFilter(watched, event);
}
