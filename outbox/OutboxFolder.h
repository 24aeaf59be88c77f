#pragma once

#include "platform/DataFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class FileSaver;

// The folder where deliveries wait until their peer has taken them: one file per delivery, named by
// its id (twelve digits, so that names sort in arrival order) and the kind's suffix (".mail"), written
// atomically through the file saver. A delivery refused for good moves to the folder failed/ inside
// it; an entry that cannot be read as a delivery is moved aside there as NAME.damaged. It knows no
// protocol and no file format: what a file holds is its kind's business.
class OutboxFolder final {
public:
    static inline const QString kFailedFolder = QStringLiteral("failed");
    static inline const QString kDamagedSuffix = QStringLiteral(".damaged");

    OutboxFolder(QString folder, QString suffix, FileSaver& saver);

    // Every entry named as a delivery, in name order: files, and also links, FIFOs and folders,
    // which read() refuses and moveAside() moves. Each name counts for nextId().
    QStringList entries();
    // The same in failed/.
    QStringList failedEntries() const;

    // The entry's bytes when it is a regular file of at most `maxBytes` (never through a link).
    DataFileRead read(const QString& name, qint64 maxBytes) const;
    DataFileRead readFailed(const QString& name, qint64 maxBytes) const;

    // Kept for a person to look at, never delivered: the entry itself moves to failed/NAME.damaged
    // (a link stays a link and its target is untouched).
    void moveAside(const QString& name);

    // An id after every id in use, in either folder.
    QString nextId();

    // Writes the delivery's file; false with the reason when it cannot, the old file left whole.
    bool save(const QString& id, const QByteArray& bytes, QString* error);
    // The delivery has been taken: its file goes. False with the reason when it stays.
    bool remove(const QString& id, QString* error = nullptr);
    // The delivery is kept in failed/ with `bytes` (its history), and leaves the outbox.
    bool moveToFailed(const QString& id, const QByteArray& bytes, QString* error);

    const QString& folder() const { return folder_; }
    QString failedFolder() const;
    QString pathOf(const QString& id) const;
    const QString& suffix() const { return suffix_; }

private:
    bool ensureFolder(const QString& path, QString* error) const;
    QStringList named(const QString& folder) const;
    void noteId(const QString& name);

    QString folder_;
    QString suffix_;
    FileSaver& saver_;
    qint64 lastId_ = 0;
};
