#pragma once

#include "outbox/CardMessageKey.h"
#include "outbox/OutboxEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One forwarded mail as the outbox keeps it on disk: the finished message, the envelope, the card
// message it came from and every attempt to deliver it.
struct OutboxMail {
    using Attempt = OutboxEntry::Attempt; // the server's reply or what went wrong

    QString id; // the file's name without its extension; ids sort in arrival order
    QDateTime created;
    QString sender;
    QString recipient;
    QString alias;
    CardMessageKey message;
    // The message, encoded, every line ended by CR LF (smtpdata::isSendable); the session makes the
    // DATA of it. Files of the first format held the DATA itself, which is read back as the message.
    QByteArray mailBytes;
    QList<Attempt> attempts;
    QDateTime nextAttempt;
    // Set while an attempt has handed the mail text to the server and has no reply yet; found set at
    // start-up, the server may have the mail already (the connection was lost after the final dot).
    QDateTime textSentAt;

    // The most an outbox file holds: the composer makes a few KB, a signature.dat at its bound some
    // MB (base64 in the file), the history of attempts little.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    QByteArray toJson() const;
    // Nothing when the bytes are not a whole outbox file, or hold a mail that must not be sent as it
    // stands (a message that is not 7-bit CR LF text, an envelope that is not one mailbox each);
    // `why` says which.
    static std::optional<OutboxMail> fromJson(const QByteArray& bytes, QString* why = nullptr);

    // Whether the envelope can go into SMTP commands: the sender one mailbox (or empty, the null
    // sender "<>"), the recipient one mailbox or the designed "None" of an alias without an entry.
    static bool isSendableSender(const QString& sender);
    static bool isSendableRecipient(const QString& recipient);
};
