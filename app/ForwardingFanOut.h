#pragma once

#include "mail/MessageForwarder.h"

#include <initializer_list>
#include <vector>

// The check's one forwarder in front of every way out: the designed mail forwarding and the
// forwarding rules each hear of every page, in the order given.
class ForwardingFanOut final : public MessageForwarder {
public:
    ForwardingFanOut(std::initializer_list<MessageForwarder*> forwarders) : forwarders_(forwarders) {}
    // One more way out, heard from the next page on.
    void add(MessageForwarder* forwarder) { forwarders_.push_back(forwarder); }

    void ForwardIfMail(const QString& messageText) override {
        for (MessageForwarder* f : forwarders_)
            f->ForwardIfMail(messageText);
    }
    void forwardNewMessage(const MessageRecord& message) override {
        for (MessageForwarder* f : forwarders_)
            f->forwardNewMessage(message);
    }
    void cardAtStart(std::span<const MessageRecord> onCard) override {
        for (MessageForwarder* f : forwarders_)
            f->cardAtStart(onCard);
    }
    void cardExamined(std::span<const MessageRecord> onCard) override {
        for (MessageForwarder* f : forwarders_)
            f->cardExamined(onCard);
    }

private:
    std::vector<MessageForwarder*> forwarders_;
};
