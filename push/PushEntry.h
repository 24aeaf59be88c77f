#pragma once

#include "outbox/OutboxEntry.h"
#include "push/PageFields.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One rule's delivery of one page as the outbox keeps it on disk: written before the first attempt,
// brought up to date after each, removed when delivered.
struct PushEntry {
    using Attempt = OutboxEntry::Attempt;

    QString id; // the file's name without its extension; ids sort in arrival order
    QString rule;
    QDateTime created;
    PageFields page;
    QList<Attempt> attempts;
    QDateTime nextAttempt;
    // Set, on disk, before each attempt begins and cleared by its answer; found set at start-up, the
    // attempt was cut off and the peer may have the page already.
    QDateTime handedOverAt;

    QByteArray toJson() const;
    // Nothing when the bytes are not a whole entry file.
    static std::optional<PushEntry> fromJson(const QByteArray& bytes);
};

// The rules' entries in the outbox folder: "<id>.push" beside the mail's files, failed ones in its
// failed/ folder; the delivery queue keeps them as entries filed under the rule's name, the page's
// fields in the payload.
namespace pushoutbox {

inline const QString kSuffix = QStringLiteral(".push");
// An entry file is a page and its history: anything larger is not one.
inline constexpr qint64 kMaxEntrySize = 256 * 1024;

EntryFormat format();
OutboxEntry entryOf(const PushEntry& entry);
PushEntry pushEntryOf(const OutboxEntry& entry);
// The page of a rule's entry.
PageFields pageOf(const OutboxEntry& entry);

} // namespace pushoutbox
