#pragma once

#include "store/MessageDisplay.h"
#include "viewer/MessageLink.h"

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
