#pragma once

#include <QString>

// The clickable target of the message on display.
struct MessageLink {
    enum Kind : qint16 { LinkNone = 0, LinkWeb = 1, LinkMail = 2, LinkMap = 3 };

    QString Text; // the link as written in the message
    qint16 Kind = LinkNone;
    // Where its first character is drawn, in whole twips. 32 bits: a pane wider than 32,767 twips
    // (a window across two screens) draws links beyond what 16 bits hold.
    qint32 X = 0;
    qint32 Y = 0;

    bool operator==(const MessageLink&) const = default;
};
