#pragma once

#include "mail/OutboxMail.h"
#include "outbox/DeliveryQueue.h"
#include "outbox/OutboxEntry.h"
#include "outbox/OutboxFolder.h"

#include <QList>
#include <QString>

class FileSaver;

// The forwarded mails in the outbox folder: one file "ID.mail" per mail, in the outbox's JSON form
// (OutboxMail), failed/ for the mails refused for good. The delivery queue keeps them as entries of
// the mail's target; the mail itself travels in the entry's payload.
class Outbox final {
public:
    static inline const QString kFailedFolder = OutboxFolder::kFailedFolder;
    static inline const QString kSuffix = QStringLiteral(".mail");
    static inline const QString kDamagedSuffix = OutboxFolder::kDamagedSuffix;
    // The name the mail's entries are filed under.
    static inline const QString kTarget = QStringLiteral("mail");

    explicit Outbox(QString folder);
    Outbox(QString folder, FileSaver& saver);

    using Damaged = DeliveryQueue::Damaged;
    struct Loaded {
        QList<OutboxMail> mails; // in arrival order
        QList<Damaged> damaged;         // moved aside to failed/, never sent
    };
    // Reads every waiting mail (DeliveryQueue::readEntries: regular files only, within the bound;
    // anything else moved aside as it is).
    Loaded load();

    QString nextId() { return folder_.nextId(); }
    QString failedFolder() const { return folder_.failedFolder(); }

    // The mail's files as the delivery queue reads and writes them.
    static EntryFormat format();
    static OutboxEntry entryOf(const OutboxMail& mail);
    static OutboxMail mailOf(const OutboxEntry& entry);

private:
    OutboxFolder folder_;
};
