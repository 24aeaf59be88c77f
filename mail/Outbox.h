#pragma once

#include "mail/OutboxMail.h"

#include <QList>
#include <QString>
#include <QStringList>

// The folder where forwarded mail waits until a server has taken it: one file per mail, written
// atomically, named so that names sort in arrival order. A mail refused for good moves to the
// folder failed/ inside it, with its history.
class Outbox final {
public:
    static inline const QString kFailedFolder = QStringLiteral("failed");
    static inline const QString kSuffix = QStringLiteral(".mail");

    explicit Outbox(QString folder);

    struct Loaded {
        QList<OutboxMail> mails; // in arrival order
        QStringList damaged;     // names of files that could not be read; moved to failed/
    };
    // Reads every waiting mail.
    Loaded load();

    // The card messages of the mails in failed/.
    QList<CardMessageKey> failedMessages() const;

    // An id after every id in use, in either folder.
    QString nextId();

    // Writes the mail's file (a new one, or its history brought up to date). False with the reason
    // when it cannot be written; the old file, if any, stays whole.
    bool save(const OutboxMail& mail, QString* error);
    // The mail has been delivered.
    bool remove(const OutboxMail& mail);
    // The mail was refused for good, or tried for too long: it is kept in failed/.
    bool moveToFailed(const OutboxMail& mail, QString* error);

    const QString& folder() const { return folder_; }
    QString failedFolder() const;

private:
    QString pathOf(const QString& id) const;
    bool ensureFolder(const QString& path, QString* error) const;

    QString folder_;
    qint64 lastId_ = 0;
};
