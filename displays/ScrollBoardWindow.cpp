#include "displays/ScrollBoardWindow.h"

#include "displays/ExternalDisplays.h"
#include "platform/MakeTopmost.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

ScrollBoardWindow::ScrollBoardWindow(ExternalDisplays& displays, const Design& design)
    : DisplayWindow(displays, QStringLiteral("電光ボード"), design.textColor),
      font_(designedFont(fontnames::RoundGothic, design.fontPoints)), metrics_(font_),
      board_(displays, metrics_, design.board) {
    Picture1->setFont(font_);
    // The boards tick as often as every millisecond.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &ScrollBoardWindow::Timer1_Timer);
}

void ScrollBoardWindow::load() {
    // Kept on top first: a change of the window's flags re-creates its native window, which the
    // placement needs to know the frame the desktop draws around it.
    MakeTopmost(*this);
    winId();
    placeWindow();
    // The colour is read here only: a change while the board runs shows at its next opening.
    applyColorSetting();
    board_.load(outerWidth());
    showSurface(ScrollBoard::Tick::Started);
    Timer1->setInterval(displays_.boardInterval());
    Timer1->start();
}

void ScrollBoardWindow::Timer1_Timer() {
    showSurface(board_.tick(outerWidth()));
}

double ScrollBoardWindow::outerWidth() const {
    return twips::fromPixels(frameGeometry().width());
}

void ScrollBoardWindow::showSurface(ScrollBoard::Tick tick) {
    const ScrollBoard::Surface& s = board_.surface();
    if (tick == ScrollBoard::Tick::Started) {
        Picture1->setGeometry(twips::rect(s.left, s.top, s.width, s.height));
        Picture1->clear();
        drawn_ = false;
        return;
    }
    Picture1->move(twips::toPixels(s.left), twips::toPixels(s.top));
    // The text goes onto the surface once; drawing it again at every step would put the same
    // pixels in the same place.
    if (drawn_)
        return;
    drawn_ = true;
    if (board_.text().isEmpty())
        return;
    QPainter painter(&Picture1->canvas());
    painter.setFont(font_);
    painter.setPen(foreColor_);
    painter.drawText(QPointF(0, QFontMetricsF(font_).ascent()), board_.text());
    painter.end();
    Picture1->update();
}
