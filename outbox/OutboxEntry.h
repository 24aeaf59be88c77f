#pragma once

#include "outbox/CardMessageKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// One delivery of one page to one target, as the outbox keeps it: written to disk before its first
// attempt, brought up to date after each, removed once the peer has it.
struct OutboxEntry {
    struct Attempt {
        QDateTime at;
        QString result; // the peer's answer or what went wrong
    };

    QString id;     // the file's name without its suffix; ids sort in arrival order
    QString target; // the name of the target that delivers it (a rule's name; the mail has its own)
    CardMessageKey key;
    // The key names a card message: the entry goes out only once the target's ledger on disk has it.
    bool waitsForLedger = false;
    QDateTime created;
    QVariantMap payload; // what the target needs to deliver it; the kind's business
    QList<Attempt> attempts;
    QDateTime nextAttempt;
    // Set on disk before the request is handed to the peer, cleared by the answer; found set at
    // start-up, the peer may have the delivery already.
    QDateTime handedOverAt;
};

// How one kind of delivery (mail, a rule's page) lies in the outbox: its files' suffix and form,
// and the words its log lines use.
struct EntryFormat {
    QString suffix;    // ".mail"
    qint64 maxBytes{}; // no entry file of the kind is larger
    std::function<QByteArray(const OutboxEntry&)> bytesOf;
    // Nothing when the bytes are not one whole entry that may be delivered as it stands; `why` says why.
    std::function<std::optional<OutboxEntry>(const QByteArray&, QString* why)> entryOf;
    // What the log says of an entry between its id and its page: "alias=1 to=a@b", "rule=chat".
    std::function<QString(const OutboxEntry&)> describe;
    // The log's words for an entry found marked as handed over at start-up, and the end of the line
    // of an attempt whose request was handed over and lost its answer.
    QString foundHandedOver;
    QString handedOverThenLost;
};
