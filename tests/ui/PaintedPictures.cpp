/*
 * Paints small pictures with QPainter and returns them as square pixmaps with a transparent
 * ground. The public functions hand a painting function to render, which prepares the pixmap and
 * scales the painter so that all coordinates are in grid units. For a numbered picture that
 * function is draw, which picks the shapes by number and calls helpers for those that several
 * pictures share. Apart from constant colours nothing is shared but the painter, and most helpers
 * leave their last pen and brush set in it. Shapes painted later cover earlier ones, so the order
 * of the calls is part of each picture.
 */
#include "PaintedPictures.h"

#include "ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <numbers>

// The painting code the pictures were first drawn with, kept here as the reference the picture files
// are compared against.
namespace painted {
namespace {

using P = Pictures::Picture;

// Every picture is drawn on a grid of 16 × 16 units; the painter scales it to the size asked for.
const QColor kOutline(64, 64, 64);
// Also the colour of marks drawn on blue, such as the question mark.
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 110, 210);
const QColor kGreen(40, 160, 70);
const QColor kRed(210, 40, 40);
const QColor kYellow(245, 200, 40);
const QColor kFolder(235, 185, 70);
const QColor kDark(50, 50, 60);
const QColor kAmber(255, 150, 30);
const QColor kScreen(150, 210, 140);

// The width is in grid units and grows with the picture: 1.0 is two pixels wide in a picture of 32
// pixels.
QPen outline(double width = 1.0, QColor color = kOutline) {
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    // The round cap also makes drawPoint give a round dot as wide as the pen, which the dots of
    // the question mark and the information sign rely on.
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Saves and restores the painter, so the turn, pen and brush don't reach what is drawn next.
void arrow(QPainter& p, double angleDegrees, QColor fill) {
    // An arrow pointing right, turned about the centre.
    p.save();
    // Moving before turning makes the shape, which is laid out around (0, 0), turn about the
    // centre. The other way round it would swing about the picture's corner. The grid's y runs
    // downwards, so positive angles turn clockwise and -90 points up.
    p.translate(8, 8);
    p.rotate(angleDegrees);
    const QPolygonF shape({{-6, -2}, {0, -2}, {0, -6}, {6.5, 0}, {0, 6}, {0, 2}, {-6, 2}});
    p.setPen(outline());
    p.setBrush(fill);
    p.drawPolygon(shape);
    p.restore();
}

// A sheet filling r with its top right corner folded. The lines of text are optional and can have
// their own colour.
void page(QPainter& p, const QRectF& r, bool lines, QColor lineColor = kOutline) {
    QPainterPath sheet;
    const double fold = 3;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(outline());
    p.setBrush(kPaper);
    p.drawPath(sheet);
    // These two strokes draw the folded corner's inner edges; the slanted edge is already part of
    // the outline.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    if (lines) {
        p.setPen(outline(1, lineColor));
        // Starts 4 below the top to stay clear of the fold, which is 3 deep. For the sheet from y
        // 1.5 to 14.5 this gives lines at 5.5, 8, 10.5 and 13; the next, 15.5, is past the limit
        // of 13.5.
        for (double y = r.top() + 4; y < r.bottom() - 1; y += 2.5)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    }
}

void folder(QPainter& p, bool open) {
    p.setPen(outline());
    // The back with its tab comes first and in a darker shade, so the front painted over it stands
    // out.
    p.setBrush(kFolder.darker(115));
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(kFolder);
    // The open front is a slanted shape leaning to the right, which leaves more of the back to be
    // seen at the left.
    if (open)
        p.drawPolygon(QPolygonF({{3.5, 7}, {15.5, 7}, {13.5, 13.5}, {1.5, 13.5}}));
    else
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

// An open envelope reaches 3 units above r, so the caller must leave that room: with its top at 6
// the flap's tip is at y 3.
void envelope(QPainter& p, const QRectF& r, bool open) {
    p.setPen(outline());
    p.setBrush(kPaper);
    p.drawRect(r);
    // The tip of the flap: above the envelope when open, otherwise a little below its middle. For
    // a closed one from y 4 and 9 high that is 4 + 4.95 = 8.95.
    const QPointF mid(r.center().x(), open ? r.top() - 3 : r.top() + r.height() * 0.55);
    if (open) {
        p.setBrush(kPaper.darker(110));
        p.drawPolygon(QPolygonF({r.topLeft(), mid, r.topRight()}));
        // The front's two seams, from the bottom corners to a meeting point 45 percent down.
        p.drawLine(r.bottomLeft(), QPointF(r.center().x(), r.top() + r.height() * 0.45));
        p.drawLine(r.bottomRight(), QPointF(r.center().x(), r.top() + r.height() * 0.45));
    } else {
        p.drawPolyline(QPolygonF({r.topLeft(), mid, r.topRight()}));
    }
}

// The screen's height follows r, while margins and lamp keep their size in grid units, so one
// routine serves the pictures that show a large or a small pager.
void pager(QPainter& p, const QRectF& r) {
    p.setPen(outline());
    p.setBrush(kDark);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(kScreen);
    p.setPen(Qt::NoPen);
    const QRectF lcd(r.left() + 1.5, r.top() + 1.5, r.width() - 3, r.height() * 0.45);
    p.drawRect(lcd);
    // One stroke across the middle of the screen stands for a line of text.
    p.setPen(outline(1, kDark));
    p.drawLine(QPointF(lcd.left() + 1, lcd.center().y()), QPointF(lcd.right() - 1.5, lcd.center().y()));
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    // Painted last because it can overlap the screen in a low pager: with r from y 8 and 7.5 high
    // the screen ends at 12.875 and the lamp begins at 12.2.
    p.drawEllipse(QPointF(r.right() - 2.5, r.bottom() - 2.2), 1.1, 1.1);
}

void lock(QPainter& p, bool closed) {
    p.setPen(outline(1.6, QColor(110, 110, 120)));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    if (closed) {
        shackle.moveTo(5, 8);
        shackle.lineTo(5, 5);
        // Qt counts angles anticlockwise from the right, so starting at 180 and going -180 runs
        // from the left side over the top to the right. The path joins the arc to the leg before
        // it with a straight line.
        shackle.arcTo(QRectF(5, 1.5, 6, 6), 180, -180);
        shackle.lineTo(11, 8);
    } else {
        // The open shackle stands on the right leg alone and swings outwards, its other end clear
        // of the body.
        shackle.moveTo(11, 8);
        shackle.lineTo(11, 4.5);
        shackle.arcTo(QRectF(11, 0.5, 6, 6), 180, -180);
    }
    p.drawPath(shackle);
    // The body is painted over the shackle: the legs go down to y 8 and the body begins at 7.5,
    // which hides their ends.
    p.setPen(outline());
    p.setBrush(kYellow);
    p.drawRoundedRect(QRectF(3, 7.5, 10, 7), 1, 1);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(8, 10.5), 1, 1);
    p.drawLine(QPointF(8, 11), QPointF(8, 12.8));
}

void board(QPainter& p, bool large) {
    const QRectF r = large ? QRectF(0.5, 3, 15, 10) : QRectF(2.5, 5, 11, 7);
    p.setPen(outline());
    p.setBrush(kDark);
    p.drawRect(r);
    // Running dots of light moving to the left.
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    const double dot = large ? 1.6 : 1.2;
    // The step is 1.8 times the dot's size, so gaps grow with the dots. The large board gets five,
    // at x 2.5, 5.38, 8.26, 11.14 and 14.02; the small one gets four.
    for (double x = r.left() + 2; x < r.right() - 1; x += dot * 1.8)
        p.drawEllipse(QPointF(x, r.center().y()), dot / 2, dot / 2);
    // A thin arrow above the dots shows the direction: a shaft and two short strokes at its left
    // end.
    p.setPen(outline(1, kAmber));
    const double y = r.top() + 1.8;
    p.drawLine(QPointF(r.right() - 2, y), QPointF(r.left() + 2, y));
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.left() + 3.5, y - 0.9));
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.left() + 3.5, y + 0.9));
}

void flashPanel(QPainter& p, bool large) {
    const QRectF r = large ? QRectF(0.5, 1.5, 15, 13) : QRectF(3, 4, 10, 9);
    p.setPen(outline());
    p.setBrush(QColor(30, 40, 90));
    p.drawRect(r);
    // A flash of lightning across the panel.
    const double w = r.width(), h = r.height();
    // The corners are fractions of the panel, so the bolt keeps its place in both sizes. The first
    // is at about (9.2, 2.5) in the large panel and (8.8, 4.7) in the small one.
    const QPolygonF bolt({{r.left() + w * 0.58, r.top() + h * 0.08},
                          {r.left() + w * 0.25, r.top() + h * 0.55},
                          {r.left() + w * 0.48, r.top() + h * 0.55},
                          {r.left() + w * 0.38, r.top() + h * 0.92},
                          {r.left() + w * 0.76, r.top() + h * 0.40},
                          {r.left() + w * 0.53, r.top() + h * 0.40}});
    p.setPen(outline(0.8, kYellow.darker(130)));
    p.setBrush(kYellow);
    p.drawPolygon(bolt);
}

// Each case that draws directly sets the pen and brush it needs, also after a helper, since those
// leave theirs behind.
void draw(QPainter& p, int number) {
    switch (number) {
    case P::BackMessage:
        arrow(p, 180, kBlue);
        break;
    case P::ForwardMessage:
        arrow(p, 0, kBlue);
        break;
    case P::Up:
        arrow(p, -90, kGreen);
        break;
    case P::Down:
        arrow(p, 90, kGreen);
        break;
    case P::BlankPage:
        page(p, QRectF(3, 1.5, 10, 13), false);
        break;
    case P::TextPage:
        page(p, QRectF(3, 1.5, 10, 13), true);
        break;
    case P::Printer:
        // The blank sheet goes first, as the printer's body from y 6.5 down covers its lower edge.
        // The printed sheet is drawn after the body and so lies in front of it.
        page(p, QRectF(4.5, 1, 7, 6), false);
        p.setPen(outline());
        p.setBrush(QColor(170, 170, 180));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(12.5, 8.5), 0.8, 0.8);
        break;
    case P::Envelope:
        envelope(p, QRectF(1.5, 4, 13, 9), false);
        break;
    case P::OpenEnvelope:
        envelope(p, QRectF(1.5, 6, 13, 8), true);
        break;
    case P::AddressBook:
        p.setPen(outline());
        p.setBrush(kBlue);
        p.drawRect(QRectF(3.5, 1.5, 10, 13));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 4, 5.5, 3));
        // Light strokes across the left edge at y 3, 6, 9 and 12 make the binding.
        p.setPen(outline(1.2, kPaper));
        for (double y = 3; y < 14; y += 3)
            p.drawLine(QPointF(2, y), QPointF(4.5, y));
        break;
    case P::Gear: {
        p.setPen(outline());
        p.setBrush(QColor(150, 150, 160));
        // The same tooth is drawn eight times, 45 degrees apart. Restoring after each one makes
        // every turn start from the upright position; otherwise the turns would add up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(i * 45);
            p.drawRect(QRectF(-1.5, -7.5, 3, 3));
            p.restore();
        }
        // The disc has a radius of 5 and the teeth begin 4.5 from the centre, so it hides their
        // inner ends and must follow them.
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(8, 8), 2, 2);
        break;
    }
    case P::Question:
        p.setPen(outline());
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(outline(1.8, kPaper));
        p.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree. From 160 degrees it runs 250 clockwise to -90, the
        // bottom of the circle at (8, 8.5), where the short stroke below carries on.
        p.drawArc(QRectF(5.5, 3.5, 5, 5), 160 * 16, -250 * 16);
        p.drawLine(QPointF(8, 8.6), QPointF(8, 9.6));
        p.drawPoint(QPointF(8, 12));
        break;
    case P::ClosedGroup:
        folder(p, false);
        break;
    case P::OpenGroup:
        folder(p, true);
        break;
    case P::Pager:
        pager(p, QRectF(2, 3, 12, 10));
        break;
    case P::Channel:
        page(p, QRectF(3, 1.5, 10, 13), true, kBlue);
        break;
    case P::Unread: {
        // A note: the list's mark of an unread message.
        p.setPen(outline(1.4, kRed));
        p.drawLine(QPointF(10.5, 2), QPointF(10.5, 11));
        p.drawLine(QPointF(10.5, 2), QPointF(14, 4));
        p.setPen(outline());
        p.setBrush(kRed);
        // Drawn after the stem to cover its foot: the stem is at x 10.5 and the head reaches 11.
        p.drawEllipse(QPointF(8.5, 11.5), 2.5, 2);
        break;
    }
    case P::Read:
        p.setPen(outline(2.2, kGreen));
        p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
        break;
    case P::SmallFlashPanel:
        flashPanel(p, false);
        break;
    case P::LargeFlashPanel:
        flashPanel(p, true);
        break;
    case P::ClockFace:
        p.setPen(outline());
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(outline(1.4));
        p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case P::Bell: {
        QPainterPath bell;
        bell.moveTo(3, 12);
        // The two curves mirror each other about x 8, so a change to one needs the same change in
        // the other: the control point (5, 10) answers to (11, 10).
        bell.cubicTo(5, 10, 4, 3, 8, 3);
        bell.cubicTo(12, 3, 11, 10, 13, 12);
        bell.closeSubpath();
        p.setPen(outline());
        p.setBrush(kYellow);
        p.drawPath(bell);
        p.drawEllipse(QPointF(8, 13.3), 1.3, 1.3);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 3));
        break;
    }
    case P::Calendar:
        p.setPen(outline());
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.setBrush(kRed);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        // Twelve squares for the days, at x 3, 6, 9 and 12 and at y 7, 9.5 and 12, which ends the
        // last row at 13.5, inside the sheet.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawRect(QRectF(3 + col * 3, 7 + row * 2.5, 1.5, 1.5));
        break;
    case P::SmallScrollBoard:
        board(p, false);
        break;
    case P::LargeScrollBoard:
        board(p, true);
        break;
    case P::Protect:
        lock(p, true);
        break;
    case P::Unprotect:
        lock(p, false);
        break;
    case P::Find:
        p.setPen(outline(2.4, QColor(120, 80, 40)));
        // The handle comes before the lens, which covers the round end of its thick stroke.
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        p.setPen(outline(1.3));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
        break;
    case P::Favourite: {
        QPolygonF star;
        // Ten corners 36 degrees apart, in turn 7 and 3 from the centre. The first, at -90
        // degrees, is the top point (8, 1.5). The centre is at y 8.5 because the lower points
        // reach just 5.7 below it, so the star looks centred.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 7 : 3;
            const double a = (-90 + i * 36) * std::numbers::pi / 180;
            star << QPointF(8 + radius * std::cos(a), 8.5 + radius * std::sin(a));
        }
        p.setPen(outline());
        p.setBrush(kYellow);
        p.drawPolygon(star);
        break;
    }
    case P::Delete:
        // Both dark strokes come before the red ones. The wider pen leaves a rim of (3.6 - 2.2) /
        // 2 = 0.7 on each side, and drawing one arm complete before the other would put a dark
        // edge across the crossing.
        p.setPen(outline(3.6, kRed.darker(140)));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        p.setPen(outline(2.2, kRed));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case P::CheckNew:
        // A letter going down into the pager.
        pager(p, QRectF(1.5, 8, 13, 7.5));
        // The letter ends at y 5.5 and the pager begins at 8, so the two stay apart.
        envelope(p, QRectF(4.5, 0.5, 7, 5), false);
        p.setPen(outline(1.6, kGreen));
        p.drawLine(QPointF(13.5, 1), QPointF(13.5, 6.5));
        p.drawLine(QPointF(13.5, 6.5), QPointF(11.8, 4.8));
        p.drawLine(QPointF(13.5, 6.5), QPointF(15.2, 4.8));
        break;
    case P::Information:
        p.setPen(outline());
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(outline(2, kPaper));
        p.drawPoint(QPointF(8, 4.5));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 12));
        break;
    // A number without a picture paints nothing, which leaves the pixmap transparent.
    default:
        break;
    }
}

QPixmap render(int pixels, const std::function<void(QPainter&)>& paint) {
    QPixmap image(pixels, pixels);
    // A new pixmap's content is undefined until it is filled.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before painting, so the painting function works in grid units. Dividing by 16.0 keeps
    // the fraction: 24 pixels give a scale of 1.5, where whole numbers would give 1.
    p.scale(pixels / 16.0, pixels / 16.0);
    paint(p);
    return image;
}

} // namespace

QPixmap picture(int number, int pixels) {
    return render(pixels, [number](QPainter& p) { draw(p, number); });
}

// The same pager as the numbered picture but larger, 14 by 11 units instead of 12 by 10.
QPixmap windowIcon(int pixels) {
    return render(pixels, [](QPainter& p) { pager(p, QRectF(1, 2.5, 14, 11)); });
}

// Fixed at 32 pixels, so a grid unit is two pixels. The letter ends at y 6, one unit above the
// pager.
QPixmap arrivalPicture() {
    return render(32, [](QPainter& p) {
        pager(p, QRectF(1.5, 7, 13, 8.5));
        envelope(p, QRectF(4, 0.8, 8, 5.2), false);
    });
}

} // namespace painted
