#pragma once

#include "mail/OutboxMail.h"

#include <QList>
#include <QString>
#include <QStringList>

class FileSaver;

// The folder where forwarded mail waits until a server has taken it: one file per mail, written
// atomically through the file saver, named so that names sort in arrival order. A mail refused for
// good moves to the folder failed/ inside it, with its history.
class Outbox final {
public:
    static inline const QString kFailedFolder = QStringLiteral("failed");
    static inline const QString kSuffix = QStringLiteral(".mail");
    static inline const QString kDamagedSuffix = QStringLiteral(".damaged");

    explicit Outbox(QString folder);
    Outbox(QString folder, FileSaver& saver);

    struct Damaged {
        QString name; // the entry's name in the outbox
        QString why;
    };
    struct Loaded {
        QList<OutboxMail> mails; // in arrival order
        QList<Damaged> damaged;  // entries that could not be read or must not be sent; moved to failed/
    };
    // Reads every waiting mail. Only regular files are read (a link, a FIFO, a folder is not, and a
    // file no larger than an outbox file can be); an entry that is not a whole, sendable mail is
    // moved aside to failed/ as it is (a link stays a link), never sent, and the others still load.
    Loaded load();

    // The card messages of the mails in failed/.
    QList<CardMessageKey> failedMessages() const;

    // An id after every id in use, in either folder.
    QString nextId();

    // Writes the mail's file (a new one, or its history brought up to date). False with the reason
    // when it cannot be written; the old file, if any, stays whole.
    bool save(const OutboxMail& mail, QString* error);
    // The mail has been delivered. False with the reason when its file stays.
    bool remove(const OutboxMail& mail, QString* error = nullptr);
    // The mail was refused for good, or tried for too long: it is kept in failed/.
    bool moveToFailed(const OutboxMail& mail, QString* error);

    const QString& folder() const { return folder_; }
    QString failedFolder() const;
    QString pathOf(const QString& id) const;

private:
    bool ensureFolder(const QString& path, QString* error) const;
    void moveAside(const QString& name);

    QString folder_;
    FileSaver& saver_;
    qint64 lastId_ = 0;
};
