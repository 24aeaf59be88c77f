#include "mail/OutboxMail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kFormat = 1;

QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeOf(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

} // namespace

QByteArray OutboxMail::toJson() const {
    QJsonArray history;
    for (const Attempt& a : attempts)
        history.append(
            QJsonObject{{QStringLiteral("at"), timeText(a.at)}, {QStringLiteral("result"), a.result}});
    QJsonObject o{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("id"), id},
        {QStringLiteral("created"), timeText(created)},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("recipient"), recipient},
        {QStringLiteral("alias"), alias},
        {QStringLiteral("message"), message.text()},
        {QStringLiteral("mail"), QString::fromLatin1(mailBytes.toBase64())},
        {QStringLiteral("attempts"), history},
        {QStringLiteral("nextAttempt"), timeText(nextAttempt)},
        {QStringLiteral("textSentAt"), timeText(textSentAt)},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<OutboxMail> OutboxMail::fromJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toInt() != kFormat)
        return std::nullopt;
    OutboxMail m;
    m.id = o.value(QStringLiteral("id")).toString();
    m.created = timeOf(o.value(QStringLiteral("created")));
    m.sender = o.value(QStringLiteral("sender")).toString();
    m.recipient = o.value(QStringLiteral("recipient")).toString();
    m.alias = o.value(QStringLiteral("alias")).toString();
    m.message = CardMessageKey::fromText(o.value(QStringLiteral("message")).toString());
    const auto decoded = QByteArray::fromBase64Encoding(o.value(QStringLiteral("mail")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    m.mailBytes = *decoded;
    for (const QJsonValue& v : o.value(QStringLiteral("attempts")).toArray()) {
        const QJsonObject a = v.toObject();
        m.attempts.append(
            {timeOf(a.value(QStringLiteral("at"))), a.value(QStringLiteral("result")).toString()});
    }
    m.nextAttempt = timeOf(o.value(QStringLiteral("nextAttempt")));
    m.textSentAt = timeOf(o.value(QStringLiteral("textSentAt")));
    // A mail without its text, its recipient or its dates cannot be sent as it was meant.
    if (m.id.isEmpty() || !m.created.isValid() || m.recipient.isEmpty() ||
        !m.mailBytes.endsWith("\r\n.\r\n") || !m.message.isValid())
        return std::nullopt;
    return m;
}
