/*
 * Turns one page into one MQTT publication and its result into a push outcome. attempt() fills the
 * topic and payload, hands them to the link and passes its two callbacks on as handedOver and
 * finished.
 */
#include "push/MqttDelivery.h"

#include "push/PushModule.h"
#include "push/PushTemplate.h"

#include <QJsonDocument>
#include <QTimer>

MqttDelivery::MqttDelivery(MqttTarget target, QString password, QObject* parent)
    : PushTarget(parent), target_(std::move(target)), password_(std::move(password)) {
}

MqttDelivery::~MqttDelivery() = default;

QString MqttDelivery::topicFor(const MqttTarget& target, const PageFields& page) {
    return pushtemplate::fill(target.topic, page, pushtemplate::Escape::Topic);
}

QByteArray MqttDelivery::payloadFor(const PageFields& page) {
    return QJsonDocument(page.toJson()).toJson(QJsonDocument::Compact);
}

void MqttDelivery::attempt(const PageFields& page) {
    // Made at the first attempt and kept for later ones; if opening fails, the next attempt tries
    // again.
    if (!link_)
        link_ = openMqttLink();
    if (!link_) {
        // Emitted from the event loop, so that finished does not arrive while the caller is still
        // inside attempt().
        QTimer::singleShot(0, this, [this] {
            emit finished({PushOutcome::Kind::Retry, QStringLiteral("the push module cannot be loaded"), {}});
        });
        return;
    }
    const MqttBroker broker{target_.host, static_cast<quint16>(target_.port), target_.tls, target_.caFile,
                            target_.user.trimmed(), password_};
    link_->publish(
        broker, topicFor(target_, page), payloadFor(page), kTimeoutMs, [this] { emit handedOver(); },
        [this](const MqttResult& r) {
            emit finished({r.delivered ? PushOutcome::Kind::Delivered : PushOutcome::Kind::Retry, r.detail, {}});
        });
}

void MqttDelivery::abort() {
    if (link_)
        link_->abort();
}
