#pragma once

#include "store/MessageListView.h"
#include "viewer/MessageLayout.h"

#include <QFontMetricsF>
#include <QHash>

class PictureBox;

// The message pane: draws the message on display into the picture box, blue with its one link in
// red, and remembers where the link starts.
class MessagePane final : public MessageDisplay {
public:
    explicit MessagePane(PictureBox& box) : box_(box) {}

    // Clears the pane, finds the message's link, draws the text and sets ActiveLink.
    void DrawMessage(const QString& text) override;

    // The clickable target of the message on display; LinkNone when it has none.
    MessageLink ActiveLink;

private:
    PictureBox& box_;
};

// The pane's font measured in twips. The widths of single characters are remembered: a message
// is measured one character at a time, and most of its characters repeat (its padding blanks).
class FontTextMetrics final : public TextMetrics {
public:
    explicit FontTextMetrics(const QFont& font);
    double textWidth(QStringView text) const override;
    double textHeight(QStringView text) const override;

private:
    QFontMetricsF metrics_;
    mutable QHash<char16_t, double> characterWidths_;
};
