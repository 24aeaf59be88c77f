#include "displays/FlashPanelWindow.h"

#include "displays/ExternalDisplays.h"
#include "displays/PanelLayout.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"
#include "viewer/FontTextMetrics.h"
#include "viewer/LayoutPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

FlashPanelWindow::FlashPanelWindow(ExternalDisplays& displays, const QColor& designedColor,
                                   const QFont& surfaceFont)
    : DisplayWindow(displays, QStringLiteral("掲示板"), designedColor), font_(surfaceFont) {
    // Measured and drawn without kerning, so that a run of characters drawn in one call lands
    // where the layout placed each character on its own.
    font_.setKerning(false);
    Picture1->setFont(font_);
    connect(Timer1, &QTimer::timeout, this, &FlashPanelWindow::Timer1_Timer);
}

void FlashPanelWindow::startCycle(qint16 firstIndex) {
    displays_.BuildDisplayFeed();
    displays_.FeedIndex = firstIndex;
    // The speed is read here only.
    Timer1->setInterval(displays_.panelInterval());
    Timer1->start();
}

void FlashPanelWindow::Timer1_Timer() {
    if (const std::optional<QString> text = displays_.nextPanelText())
        DrawPanelMessage(*text);
}

void FlashPanelWindow::DrawPanelMessage(const QString& text) {
    Picture1->clear();
    const FontTextMetrics metrics(font_);
    const MessageLayout layout = PanelLayout(metrics, twips::fromPixels(Picture1->width()), text);
    QPainter painter(&Picture1->canvas());
    painter.setFont(font_);
    paintLayout(painter, layout, QFontMetricsF(font_).ascent(), foreColor_, foreColor_);
    painter.end();
    Picture1->update();
}
