#pragma once

#include "push/ForwardRule.h"
#include "push/PushTarget.h"
#include "push/PushTransports.h"

#include <memory>

// An MQTT rule's target: the page's fields as JSON, published at QoS 1 with retain off to the
// topic template filled with the page; delivered when the broker's PUBACK comes. Anything else is
// tried again: a broker that is down, refuses the login or does not answer may do so later.
class MqttDelivery final : public PushTarget {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;

    // `password`: the broker login's password from the keyring (empty: none).
    MqttDelivery(MqttTarget target, QString password, QObject* parent = nullptr);
    ~MqttDelivery() override;

    void attempt(const PageFields& page) override;
    void abort() override;

    static QString topicFor(const MqttTarget& target, const PageFields& page);
    static QByteArray payloadFor(const PageFields& page);

private:
    MqttTarget target_;
    QString password_;
    std::unique_ptr<MqttLink> link_;
};
