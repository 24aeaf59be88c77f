#pragma once

#include "store/MessageRecord.h"

#include <QString>

#include <span>

// Where the new-message check hands the messages it finds. Mail forwarding decides whether a
// message is a mail request, and remembers which card messages have been examined, so that pages
// that reached the card while the program was not running are forwarded at its next start.
class MessageForwarder {
public:
    virtual ~MessageForwarder() = default;

    // A message's text (101 characters, blanks included).
    virtual void ForwardIfMail(const QString& messageText) = 0;

    // A new message found by the check, newest first.
    virtual void forwardNewMessage(const MessageRecord& message) { ForwardIfMail(message.Text); }

    // Start-up: the messages on the card at the first reading.
    virtual void cardAtStart(std::span<const MessageRecord> /*onCard*/) {}

    // After every reading of a check: the messages on the card, all of them examined now.
    virtual void cardExamined(std::span<const MessageRecord> /*onCard*/) {}
};
