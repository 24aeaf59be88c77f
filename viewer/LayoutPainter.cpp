/*
 * Joins neighbouring pieces into runs and draws each at its twip position turned into pixels.
 */
#include "viewer/LayoutPainter.h"

#include "ui/Twips.h"

#include <QColor>
#include <QPainter>

void paintLayout(QPainter& painter, const MessageLayout& layout, double ascent, const QColor& textColour,
                 const QColor& linkColour) {
    const std::vector<TextPiece>& pieces = layout.pieces;
    for (size_t first = 0; first < pieces.size();) {
        size_t end = first + 1;
        QString run = pieces[first].text;
        // A link piece fails the last test, so it never takes in its neighbour.
        while (end < pieces.size() && pieces[end].y == pieces[first].y &&
               pieces[end].link == pieces[first].link && !pieces[first].link)
            run += pieces[end++].text;
        painter.setPen(pieces[first].link ? linkColour : textColour);
        // drawText wants the baseline, so the ascent is added in pixels: y 300 with ascent 12
        // gives 32.
        painter.drawText(
            QPointF(pieces[first].x / twips::kPerPixel, pieces[first].y / twips::kPerPixel + ascent), run);
        first = end;
    }
}
