#pragma once

#include "mail/CardMessageKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One forwarded mail as the outbox keeps it on disk: the finished mail bytes, the envelope, the
// card message it came from and every attempt to deliver it.
struct OutboxMail {
    struct Attempt {
        QDateTime at;
        QString result; // the server's reply or what went wrong
    };

    QString id; // the file's name without its extension; ids sort in arrival order
    QDateTime created;
    QString sender;
    QString recipient;
    QString alias;
    CardMessageKey message;
    QByteArray mailBytes; // what goes out after DATA, closing "." line included
    QList<Attempt> attempts;
    QDateTime nextAttempt;
    // Set while an attempt has handed the mail text to the server and has no reply yet; found set at
    // start-up, the server may have the mail already (the connection was lost after the final dot).
    QDateTime textSentAt;

    QByteArray toJson() const;
    // Nothing when the bytes are not a whole outbox file.
    static std::optional<OutboxMail> fromJson(const QByteArray& bytes);
};
