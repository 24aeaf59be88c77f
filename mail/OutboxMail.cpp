/*
 * Writes a waiting mail as indented JSON and reads it back. toJson() knows one format, while
 * fromJson() accepts two and brings both to the same form in memory. Reading stops at the first
 * check that fails: size, JSON, format, base64, required parts, then the message and its envelope.
 * A mail is returned only when all of them pass; otherwise the caller gets nothing, and the reason
 * in `why` if it gave one.
 */
#include "mail/OutboxMail.h"

#include "mail/AddressBook.h"
#include "mail/SmtpData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// 1: "mail" holds the DATA (dot-stuffed, the closing "." line included); 2: the message.
constexpr int kFormat = 2;
// Only read, never written: a mail loaded from format 1 becomes format 2 the next time toJson()
// stores it.
constexpr int kFormatWithData = 1;

// An unset time becomes an empty string, which timeOf() parses back to an invalid time, so "not
// set" survives the round trip. A set one is stored in UTC: 10:46:39 at +0900 is written as
// 01:46:39.000Z.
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

bool OutboxMail::isSendableSender(const QString& sender) {
    return sender.isEmpty() || smtpdata::isMailbox(sender);
}

bool OutboxMail::isSendableRecipient(const QString& recipient) {
    return recipient == AddressBook::kNoAddress || smtpdata::isMailbox(recipient);
}

std::optional<OutboxMail> OutboxMail::fromJson(const QByteArray& bytes, QString* why) {
    const auto refuse = [why](const QString& reason) -> std::optional<OutboxMail> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Checked before parsing, so that an oversized file does not cost a JSON tree in memory as
    // well.
    if (bytes.size() > kMaxFileBytes)
        return refuse(QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(QStringLiteral("not an outbox file"));
    const QJsonObject o = doc.object();
    // A missing or non-numeric format reads as 0, which matches neither known format and is
    // refused.
    const int format = o.value(QStringLiteral("format")).toInt();
    if (format != kFormat && format != kFormatWithData)
        return refuse(QStringLiteral("an outbox file of another format"));
    OutboxMail m;
    m.id = o.value(QStringLiteral("id")).toString();
    m.created = timeOf(o.value(QStringLiteral("created")));
    m.sender = o.value(QStringLiteral("sender")).toString();
    m.recipient = o.value(QStringLiteral("recipient")).toString();
    m.alias = o.value(QStringLiteral("alias")).toString();
    m.message = CardMessageKey::fromText(o.value(QStringLiteral("message")).toString());
    // The default decoding skips characters that are not base64 and would return an altered
    // message; with this option such a file is refused.
    const auto decoded = QByteArray::fromBase64Encoding(o.value(QStringLiteral("mail")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return refuse(QStringLiteral("its mail is not base64"));
    // Both branches leave the plain message in mailBytes. In dot-stuffed DATA a message line ".a"
    // reads "..a", so the two forms are not interchangeable.
    if (format == kFormatWithData) {
        if (!smtpdata::messageOfData(*decoded, &m.mailBytes))
            return refuse(QStringLiteral("its mail is not one whole DATA"));
    } else {
        m.mailBytes = *decoded;
    }
    for (const QJsonValue& v : o.value(QStringLiteral("attempts")).toArray()) {
        const QJsonObject a = v.toObject();
        m.attempts.append(
            {timeOf(a.value(QStringLiteral("at"))), a.value(QStringLiteral("result")).toString()});
    }
    // Either time may be absent: it is then invalid, and the check below asks only for a valid
    // `created`.
    m.nextAttempt = timeOf(o.value(QStringLiteral("nextAttempt")));
    m.textSentAt = timeOf(o.value(QStringLiteral("textSentAt")));
    // A mail without its text, its recipient or its dates cannot be sent as it was meant.
    if (m.id.isEmpty() || !m.created.isValid() || m.recipient.isEmpty() || !m.message.isValid())
        return refuse(QStringLiteral("a part of the mail is missing"));
    // What a file holds goes out only as a message and an envelope the program itself would make.
    QString notSendable;
    if (!smtpdata::isSendable(m.mailBytes, &notSendable))
        return refuse(QStringLiteral("its message is not 7-bit CR LF text: ") + notSendable);
    // An empty sender passes here, whereas an empty recipient was already refused above.
    if (!isSendableSender(m.sender))
        return refuse(QStringLiteral("its sender is not one mailbox"));
    if (!isSendableRecipient(m.recipient))
        return refuse(QStringLiteral("its recipient is not one mailbox"));
    return m;
}
