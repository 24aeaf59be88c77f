#pragma once

#include "mail/OutboxMail.h"
#include "outbox/OutboxFolder.h"

#include <QList>
#include <QString>

class FileSaver;

// The forwarded mails in the outbox folder (OutboxFolder): one file "ID.mail" per mail, in the
// outbox's JSON form (OutboxMail), failed/ for the mails refused for good.
class Outbox final {
public:
    static inline const QString kFailedFolder = OutboxFolder::kFailedFolder;
    static inline const QString kSuffix = QStringLiteral(".mail");
    static inline const QString kDamagedSuffix = OutboxFolder::kDamagedSuffix;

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
    QString nextId() { return folder_.nextId(); }

    // Writes the mail's file (a new one, or its history brought up to date). False with the reason
    // when it cannot be written; the old file, if any, stays whole.
    bool save(const OutboxMail& mail, QString* error) { return folder_.save(mail.id, mail.toJson(), error); }
    // The mail has been delivered. False with the reason when its file stays.
    bool remove(const OutboxMail& mail, QString* error = nullptr) { return folder_.remove(mail.id, error); }
    // The mail was refused for good, or tried for too long: it is kept in failed/.
    bool moveToFailed(const OutboxMail& mail, QString* error) {
        return folder_.moveToFailed(mail.id, mail.toJson(), error);
    }

    const QString& folder() const { return folder_.folder(); }
    QString failedFolder() const { return folder_.failedFolder(); }
    QString pathOf(const QString& id) const { return folder_.pathOf(id); }

private:
    OutboxFolder folder_;
};
