#pragma once

#include <QString>

// Where the new-message check hands the text of every new message (101 characters, blanks included),
// newest first. Mail forwarding decides whether it is a mail request.
class MessageForwarder {
public:
    virtual ~MessageForwarder() = default;
    virtual void ForwardIfMail(const QString& messageText) = 0;
};
