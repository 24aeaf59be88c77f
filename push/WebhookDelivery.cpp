#include "push/WebhookDelivery.h"

#include "platform/Clock.h"
#include "push/PushModule.h"
#include "push/PushTemplate.h"
#include "push/UrlSecret.h"

#include <QLocale>
#include <QTimeZone>
#include <QTimer>

WebhookDelivery::WebhookDelivery(WebhookTarget target, QString token, const Clock& clock, QObject* parent)
    : PushTarget(parent), target_(std::move(target)), token_(std::move(token)), clock_(clock) {
}

WebhookDelivery::~WebhookDelivery() = default;

HttpRequest WebhookDelivery::requestFor(const WebhookTarget& target, const QString& token, const PageFields& page) {
    HttpRequest r;
    // A URL with "{secret}" gets the rule's secret there and nowhere else: it is the address's own
    // and goes to no header.
    const bool inUrl = target.secretInUrl();
    r.url = inUrl ? urlsecret::fill(target.url, token) : target.url;
    r.method = target.method.toLatin1();
    for (const auto& [name, value] : target.headers)
        r.headers.append({name.toLatin1(), value.toUtf8()});
    // The token from the keyring, unless the rule names its own Authorization.
    if (!inUrl && !token.isEmpty() && target.header(QStringLiteral("Authorization")).isEmpty())
        r.headers.append({"Authorization", "Bearer " + token.toUtf8()});
    r.body = pushtemplate::fill(target.body, page,
                                target.jsonBody() ? pushtemplate::Escape::Json : pushtemplate::Escape::None)
                 .toUtf8();
    return r;
}

namespace {

// Retry-After: a number of seconds, or an HTTP date.
QDateTime retryAfter(const QByteArray& value, const QDateTime& now) {
    const QByteArray v = value.trimmed();
    if (v.isEmpty())
        return {};
    bool ok = false;
    const qint64 seconds = v.toLongLong(&ok);
    if (ok)
        return seconds > 0 ? now.addSecs(std::min<qint64>(seconds, 7 * 24 * 3600)) : QDateTime();
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(v).chopped(v.endsWith(" GMT") ? 4 : 0),
                                           QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    at.setTimeZone(QTimeZone::utc());
    return at.isValid() && at > now ? at : QDateTime();
}

QString replyText(const HttpReply& reply) {
    QString text = QStringLiteral("HTTP %1").arg(reply.status);
    const QString body = QString::fromUtf8(reply.body).simplified().left(200);
    if (!body.isEmpty())
        text += QStringLiteral(" ") + body;
    return text;
}

} // namespace

PushOutcome WebhookDelivery::outcomeOf(const HttpReply& reply, const QDateTime& now) {
    const int s = reply.status;
    if (s == 0)
        return {PushOutcome::Kind::Retry, reply.error, {}};
    if (s >= 200 && s < 300)
        return {PushOutcome::Kind::Delivered, replyText(reply), {}};
    if (s == 408 || s == 429)
        return {PushOutcome::Kind::Retry, replyText(reply), retryAfter(reply.retryAfter, now)};
    if (s >= 500)
        return {PushOutcome::Kind::Retry, replyText(reply), retryAfter(reply.retryAfter, now)};
    // Any other 4xx, and a redirect (the URL is to be mended): asking again brings the same answer.
    return {PushOutcome::Kind::Refused, replyText(reply), {}};
}

void WebhookDelivery::attempt(const PageFields& page) {
    const auto fails = [this](const QString& why) {
        QTimer::singleShot(0, this, [this, why] { emit finished({PushOutcome::Kind::Retry, why, {}}); });
    };
    // Without its secret the address is not the peer's: nothing is sent. (The forwarding holds such a
    // rule's deliveries before they get here; this is for any other caller.)
    if (target_.secretInUrl() && token_.isEmpty())
        return fails(kNoSecret);
    if (!call_)
        call_ = openHttpCall();
    if (!call_)
        return fails(QStringLiteral("the push module cannot be loaded"));
    call_->start(
        requestFor(target_, token_, page), [this] { emit handedOver(); },
        [this](const HttpReply& reply) {
            // A reply or an error may quote the address or the token: what leaves here has it masked,
            // and so has the token of a hand-written chat address that carries it as it is.
            PushOutcome outcome = outcomeOf(reply, clock_.now());
            outcome.detail = urlsecret::masked(outcome.detail, token_);
            if (const std::optional<urlsecret::Split> literal = urlsecret::split(target_.url))
                outcome.detail = urlsecret::masked(outcome.detail, literal->secret);
            emit finished(outcome);
        });
}

void WebhookDelivery::abort() {
    if (call_)
        call_->abort();
}
