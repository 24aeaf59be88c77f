#include "push/WebhookPresets.h"

namespace {

WebhookTarget preset(QString url, QString contentType, QString body, QList<QPair<QString, QString>> extra = {}) {
    WebhookTarget t;
    t.url = std::move(url);
    t.headers = {{QStringLiteral("Content-Type"), std::move(contentType)}};
    t.headers += extra;
    t.body = std::move(body);
    return t;
}

} // namespace

const QList<WebhookPreset>& webhookPresets() {
    static const QList<WebhookPreset> kPresets{
        // A topic URL takes the message as the plain body; the token goes as Bearer.
        {QStringLiteral("ntfy"),
         preset(QStringLiteral("https://ntfy.example/vorlix"), QStringLiteral("text/plain; charset=utf-8"),
                QStringLiteral("{date} {time} [{call}] {text}"), {{QStringLiteral("Title"), QStringLiteral("Vorlix")}})},
        // The message endpoint takes JSON; the application token goes as Bearer.
        {QStringLiteral("Gotify"),
         preset(QStringLiteral("https://gotify.example/message"), QStringLiteral("application/json"),
                QStringLiteral("{\"title\": \"{station} {call}\", \"message\": \"{date} {time} {text}\", \"priority\": 5}"))},
        // Chat webhooks whose address is their secret: the URL keeps "{secret}" where the token
        // stands, and the token is the rule's secret in the keyring.
        {QStringLiteral("Discord 形式"),
         preset(QStringLiteral("https://chat.example/api/webhooks/ID/{secret}"), QStringLiteral("application/json"),
                QStringLiteral("{\"content\": \"{date} {time} [{call}] {text}\"}"))},
        {QStringLiteral("Slack 形式"),
         preset(QStringLiteral("https://hooks.example/services/T/B/{secret}"), QStringLiteral("application/json"),
                QStringLiteral("{\"text\": \"{date} {time} [{call}] {text}\"}"))},
    };
    return kPresets;
}
