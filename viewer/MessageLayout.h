#pragma once

#include "viewer/MessageLink.h"
#include "viewer/TextMetrics.h"

#include <QString>
#include <vector>

// One piece of the drawing: a character, or the whole link, at its place in twips.
struct TextPiece {
    QString text;
    double x = 0;
    double y = 0;
    bool link = false;
};

struct MessageLayout {
    std::vector<TextPiece> pieces;
    bool hasLink = false;
    double linkX = 0; // the link's start position
    double linkY = 0;
};

// Lays the text out in a pane `paneWidth` twips wide, as the pane draws it: piece after piece,
// each character on its own and the link (when not empty) in one piece. Before a piece is placed,
// when it would reach the pane's width less 100 twips, the drawing moves to the start of the next
// line, one text height lower. A link that is the whole text starts at (0, 0) without that test.
MessageLayout RenderMessageText(const TextMetrics& metrics, double paneWidth, const QString& text,
                                const QString& link);

// Everything the pane draws for a message: the link that the searches find (web link first, then
// map reference, then mail address), the layout with that link, and the link's description.
struct MessageDrawing {
    MessageLayout layout;
    MessageLink link;
};
MessageDrawing composeMessage(const TextMetrics& metrics, double paneWidth, const QString& text);
