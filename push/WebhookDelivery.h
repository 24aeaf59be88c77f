#pragma once

#include "push/ForwardRule.h"
#include "push/PushTarget.h"
#include "push/PushTransports.h"

#include <memory>

class Clock;

// A webhook rule's target: the body template filled with the page and sent to the URL. A 2xx reply
// is delivered; 408, 429 (no sooner than its Retry-After), 5xx and network faults are tried again;
// any other reply is refused for good, with the reply kept.
class WebhookDelivery final : public PushTarget {
    Q_OBJECT
public:
    // What an attempt of a rule whose URL needs its secret, without one, answers.
    static inline const QString kNoSecret =
        QStringLiteral("the url needs {secret} and the keyring holds no secret for the rule: nothing sent");

    // `token`: the rule's secret from the keyring (empty: none): its bearer token, or what its URL's
    // "{secret}" stands for. Whatever the target reports has it masked.
    WebhookDelivery(WebhookTarget target, QString token, const Clock& clock, QObject* parent = nullptr);
    ~WebhookDelivery() override;

    void attempt(const PageFields& page) override;
    void abort() override;

    // The request this target sends for a page.
    static HttpRequest requestFor(const WebhookTarget& target, const QString& token, const PageFields& page);
    // What a reply means.
    static PushOutcome outcomeOf(const HttpReply& reply, const QDateTime& now);

private:
    WebhookTarget target_;
    QString token_;
    const Clock& clock_;
    std::unique_ptr<HttpCall> call_;
};
