/*
 * Translates between a forwarded mail and the general entry the delivery queue keeps. entryOf()
 * and mailOf() are the two directions, and format() wraps them round OutboxMail's JSON, so that
 * the queue can read and write mail files without knowing their fields. The envelope, alias and
 * message bytes travel in the payload under string keys; the rest has fields of its own in the
 * entry.
 */
#include "mail/Outbox.h"

#include "platform/FileSaver.h"

namespace {

// A message of the card, as against a text handed to ForwardIfMail: its key has the card's time
// (a text's key has the time of no day, and keys written before that had none).
bool isCardKey(const CardMessageKey& key) {
    // Asked of ofText() once rather than spelled out here, so the test follows whatever time that
    // function gives a text's key.
    static const QString kNoTime = CardMessageKey::ofText(QString()).time;
    return !key.time.trimmed().isEmpty() && key.time != kNoTime;
}

} // namespace

Outbox::Outbox(QString folder) : Outbox(std::move(folder), FileSaver::system()) {
}

Outbox::Outbox(QString folder, FileSaver& saver) : folder_(std::move(folder), kSuffix, saver) {
}

Outbox::Loaded Outbox::load() {
    DeliveryQueue::Contents contents = DeliveryQueue::readEntries(folder_, format());
    Loaded loaded;
    loaded.damaged = std::move(contents.damaged);
    for (const OutboxEntry& e : std::as_const(contents.entries))
        loaded.mails.append(mailOf(e));
    return loaded;
}

OutboxEntry Outbox::entryOf(const OutboxMail& mail) {
    OutboxEntry e;
    e.id = mail.id;
    e.target = kTarget;
    e.key = mail.message;
    // A mail of a card message goes out once its page is in the ledger on disk.
    e.waitsForLedger = isCardKey(mail.message);
    e.created = mail.created;
    // mailOf() and describe look these keys up by the same spelling; one changed here alone would
    // read back as an empty value, with no error.
    e.payload = {{QStringLiteral("sender"), mail.sender},
                 {QStringLiteral("recipient"), mail.recipient},
                 {QStringLiteral("alias"), mail.alias},
                 {QStringLiteral("mail"), mail.mailBytes}};
    e.attempts = mail.attempts;
    e.nextAttempt = mail.nextAttempt;
    e.handedOverAt = mail.textSentAt;
    return e;
}

// The target and waitsForLedger are not carried over: entryOf() sets both again, from kTarget and
// from the message key.
OutboxMail Outbox::mailOf(const OutboxEntry& e) {
    OutboxMail mail;
    mail.id = e.id;
    mail.created = e.created;
    mail.sender = e.payload.value(QStringLiteral("sender")).toString();
    mail.recipient = e.payload.value(QStringLiteral("recipient")).toString();
    mail.alias = e.payload.value(QStringLiteral("alias")).toString();
    mail.message = e.key;
    mail.mailBytes = e.payload.value(QStringLiteral("mail")).toByteArray();
    mail.attempts = e.attempts;
    mail.nextAttempt = e.nextAttempt;
    mail.textSentAt = e.handedOverAt;
    return mail;
}

EntryFormat Outbox::format() {
    EntryFormat f;
    f.suffix = kSuffix;
    f.maxBytes = OutboxMail::kMaxFileBytes;
    // The file is rebuilt from the mail's fields, so a payload key that mailOf() does not read
    // never reaches the disk.
    f.bytesOf = [](const OutboxEntry& e) { return mailOf(e).toJson(); };
    f.entryOf = [](const QByteArray& bytes, QString* why) -> std::optional<OutboxEntry> {
        const std::optional<OutboxMail> mail = OutboxMail::fromJson(bytes, why);
        if (!mail)
            return std::nullopt;
        return entryOf(*mail);
    };
    f.describe = [](const OutboxEntry& e) {
        return QStringLiteral("alias=%1 to=%2")
            .arg(e.payload.value(QStringLiteral("alias")).toString(), e.payload.value(QStringLiteral("recipient")).toString());
    };
    f.foundHandedOver = QStringLiteral("the last attempt lost its connection after the mail text, before the "
                                       "server's reply: sent again, it may arrive twice (RFC 1047)");
    f.handedOverThenLost = QStringLiteral(", after the mail text: it may arrive twice (RFC 1047)");
    return f;
}
