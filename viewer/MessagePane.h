#pragma once

#include "channels/MessageDisplay.h"
#include "viewer/MessageLink.h"

#include <QMetaObject>
#include <QString>

class LinkActivation;
class PictureBox;

// The message pane: draws the message on display into the picture box, blue with its one link in
// red, and remembers where the link starts. When the pane's width changes, the message is drawn
// again for the new width; a press on the pane goes to the link activation once one is attached.
class MessagePane final : public MessageDisplay {
public:
    explicit MessagePane(PictureBox& box);
    ~MessagePane() override;
    MessagePane(const MessagePane&) = delete;
    MessagePane& operator=(const MessagePane&) = delete;

    // Clears the pane, finds the message's link, draws the text and sets ActiveLink.
    void DrawMessage(const QString& text) override;

    // Presses on the pane, of any button, act on the link through `links`.
    void attachLinks(LinkActivation& links);

    // The clickable target of the message on display; LinkNone when it has none.
    MessageLink ActiveLink;
    // The text last drawn.
    const QString& shownText() const { return shownText_; }

private:
    PictureBox& box_;
    LinkActivation* links_ = nullptr;
    QString shownText_;
    int drawnWidth_ = -1; // the box's width at the last drawing; -1 before the first
    QMetaObject::Connection resized_;
    QMetaObject::Connection pressed_;
};
