#pragma once

#include "outbox/OutboxFolder.h"
#include "push/PageFields.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One rule's delivery of one page as the outbox keeps it on disk: written before the first attempt,
// brought up to date after each, removed when delivered.
struct PushEntry {
    struct Attempt {
        QDateTime at;
        QString result;
    };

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

// The rules' entries in the outbox folder (OutboxFolder): "<id>.push" beside the mail's files, failed
// ones in its failed/ folder.
class PushOutbox final {
public:
    static inline const QString kSuffix = QStringLiteral(".push");
    static inline const QString kFailedFolder = OutboxFolder::kFailedFolder;
    // An entry file is a page and its history: anything larger is not one.
    static constexpr qint64 kMaxEntrySize = 256 * 1024;

    explicit PushOutbox(QString folder);

    struct Loaded {
        QList<PushEntry> entries; // in arrival order
        QStringList damaged;      // moved aside to failed/ and not sent
    };
    Loaded load();
    // The (rule, page) pairs in failed/.
    QList<QPair<QString, CardMessageKey>> failedDeliveries() const;

    QString nextId() { return folder_.nextId(); }
    bool save(const PushEntry& entry, QString* error) { return folder_.save(entry.id, entry.toJson(), error); }
    bool remove(const PushEntry& entry) { return folder_.remove(entry.id); }
    bool moveToFailed(const PushEntry& entry, QString* error) {
        return folder_.moveToFailed(entry.id, entry.toJson(), error);
    }

    const QString& folder() const { return folder_.folder(); }
    QString failedFolder() const { return folder_.failedFolder(); }

private:
    OutboxFolder folder_;
};
