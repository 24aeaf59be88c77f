#include "viewer/MessagePane.h"

#include "ui/PictureBox.h"
#include "ui/Twips.h"
#include "viewer/FontTextMetrics.h"
#include "viewer/LayoutPainter.h"
#include "viewer/LinkActivation.h"
#include "viewer/MessageLayout.h"

#include <QPainter>

namespace {

// The font as the pane measures and draws it. Without kerning, a run of characters drawn in one
// piece puts each glyph where the sum of the advances before it says, which is where the layout
// placed each character on its own.
QFont paneFont(const QFont& font) {
    QFont f = font;
    f.setKerning(false);
    return f;
}

} // namespace

MessagePane::MessagePane(PictureBox& box) : box_(box) {
    // The window is laid out after the first message was drawn, and again on every resize: a message
    // is broken into lines for the width the pane has, not the one it had.
    resized_ = QObject::connect(&box_, &PictureBox::resized, &box_, [this] {
        if (drawnWidth_ >= 0 && box_.width() != drawnWidth_)
            DrawMessage(shownText_);
    });
}

MessagePane::~MessagePane() {
    QObject::disconnect(resized_);
    QObject::disconnect(pressed_);
}

void MessagePane::attachLinks(LinkActivation& links) {
    links_ = &links;
    QObject::disconnect(pressed_);
    pressed_ = QObject::connect(&box_, &PictureBox::mousePressed, &box_, [this](QPoint at, Qt::MouseButton) {
        // Any button acts alike.
        const FontTextMetrics metrics(paneFont(box_.font()));
        links_->OnMessagePaneMouseDown(ActiveLink, metrics, shownText_, twips::fromPixels(at.x()),
                                       twips::fromPixels(at.y()));
    });
}

void MessagePane::DrawMessage(const QString& text) {
    shownText_ = text;
    drawnWidth_ = box_.width();
    box_.clear();
    const QFont font = paneFont(box_.font());
    const FontTextMetrics metrics(font);
    // The pane's outer width, border included.
    const MessageDrawing drawing = composeMessage(metrics, twips::fromPixels(box_.width()), text);
    ActiveLink = drawing.link;

    QPainter painter(&box_.canvas());
    painter.setFont(font);
    // Blue, with the link in red.
    paintLayout(painter, drawing.layout, QFontMetricsF(font).ascent(), QColor(0, 0, 255), QColor(255, 0, 0));
    painter.end();
    box_.setShownText(text);
    box_.update();
}
