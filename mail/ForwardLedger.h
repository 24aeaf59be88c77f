#pragma once

#include "mail/CardMessageKey.h"

#include <QList>
#include <QString>

// Which card messages the new-message check has examined, kept in a small file beside the outbox
// and rewritten atomically whenever it changes, so that a page that reaches the card while the
// program is not running is still forwarded at the next start, and an old one never twice.
class ForwardLedger final {
public:
    enum class Status {
        Missing, // the very first start: no ledger yet
        Damaged, // unreadable or cut short
        Read,
    };

    // How many messages it remembers: the card holds 411, and the ones gone from it are kept too,
    // up to this many in all.
    static constexpr qsizetype kRemembered = 1024;

    explicit ForwardLedger(QString path);

    Status load();
    bool knows(const CardMessageKey& key) const;

    // The messages on the card as just examined come first among the ones remembered; the file is
    // written when that changes them. False with the reason when it cannot be written.
    bool record(const QList<CardMessageKey>& examined, QString* error);

    const QString& path() const { return path_; }

private:
    QString path_;
    QList<CardMessageKey> keys_;
    bool written_ = false; // the file holds keys_
};
