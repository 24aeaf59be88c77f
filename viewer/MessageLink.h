#pragma once

#include <QString>

// The clickable target of the message on display.
struct MessageLink {
    enum Kind : qint16 { LinkNone = 0, LinkWeb = 1, LinkMail = 2, LinkMap = 3 };

    QString Text; // the link as written in the message
    qint16 Kind = LinkNone;
    qint16 X = 0; // where its first character is drawn, in whole twips
    qint16 Y = 0;

    bool operator==(const MessageLink&) const = default;
};
