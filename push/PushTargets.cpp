/*
 * Turns a rule and what the keyring answered into something that can deliver: one function picks
 * the target class for the rule's kind, another says why a rule has to wait for its secret, and a
 * third makes up a page for testing. They keep no state between calls.
 */
#include "push/PushTargets.h"

#include "push/CommandDelivery.h"
#include "push/MqttDelivery.h"
#include "push/WebhookDelivery.h"

std::unique_ptr<PushTarget> makePushTarget(const ForwardRule& rule, const QString& secret, const Clock& clock,
                                           CommandTurns& commandTurns) {
    switch (rule.kind) {
    case ForwardRule::Kind::Mqtt:
        return std::make_unique<MqttDelivery>(rule.mqtt, secret);
    case ForwardRule::Kind::Command:
        return std::make_unique<CommandDelivery>(rule.command, commandTurns);
    case ForwardRule::Kind::Webhook:
        break;
    }
    // Webhooks leave the switch to end here, so a kind without a case of its own would be built as
    // a webhook too.
    return std::make_unique<WebhookDelivery>(rule.webhook, secret, clock);
}

// Only a webhook with the placeholder in its URL can be held. An MQTT rule gets an empty line even
// when the status is Failed, and goes out with whatever secret it was given.
QString heldWithoutSecret(const ForwardRule& rule, SecretStore::Status status, const QString& secret) {
    if (rule.kind != ForwardRule::Kind::Webhook || !rule.webhook.secretInUrl() ||
        (status == SecretStore::Status::Ok && !secret.isEmpty()))
        return {};
    // An Ok status with an empty secret reaches the last branch: the keyring answered but had
    // nothing to give.
    const QString why = status == SecretStore::Status::Unavailable ? QStringLiteral("no keyring can be reached")
                        : status == SecretStore::Status::Failed    ? QStringLiteral("the keyring refused to answer")
                                                                   : QStringLiteral("the keyring holds none under \"%1\"")
                                                                      .arg(rule.secretKey());
    // Both values go in with one arg() call, so a rule name that itself contains "%2" is not
    // filled in a second time.
    return QStringLiteral("rule=%1 holds its deliveries: its url needs {secret} and %2; they stay in the outbox, "
                          "untried, until the rules are read again with the secret given (転送設定)")
        .arg(rule.name, why);
}

PageFields samplePage(const QString& station, const QDateTime& now) {
    PageFields f;
    f.station = station;
    f.number = QStringLiteral("0");
    f.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    f.time = now.toString(QStringLiteral("HH:mm"));
    f.call = QStringLiteral("A");
    f.state = QStringLiteral("unread");
    f.text = QStringLiteral("転送設定のテストです");
    // Uses the date and time set above, which come from the same now and so cannot fall on either
    // side of midnight.
    f.key = CardMessageKey{0, f.date + u' ' + f.time, QStringLiteral("0000000000000000")};
    return f;
}
