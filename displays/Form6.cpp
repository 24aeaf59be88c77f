#include "displays/Form6.h"

#include "displays/ExternalDisplays.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QApplication>

Form6::Form6(ExternalDisplays& displays)
    : FlashPanelWindow(displays, QApplication::palette().color(QPalette::WindowText),
                       designedFont(fontnames::PGothic, 12)) {
    setObjectName(QStringLiteral("Form6"));
    setGeometry(twips::rect(645, 930, 4215, 1200));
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
