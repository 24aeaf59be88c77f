#pragma once

#include "viewer/MessageLayout.h"

class QColor;
class QPainter;

// Draws a laid-out text with the painter's font, its top at the canvas's top-left corner. The
// characters of one line that are not the link follow each other without gaps, so each such run is
// drawn in one call from where its first piece was placed; the link is drawn on its own, in its
// colour.
void paintLayout(QPainter& painter, const MessageLayout& layout, double ascent, const QColor& textColour,
                 const QColor& linkColour);
