#pragma once

#include "outbox/CardMessageKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FileSaver;

// Which card messages the new-message check has examined, kept in a small file beside the outbox
// and rewritten atomically whenever it changes, so that a page that reaches the card while the
// program is not running is still forwarded at the next start, and an old one never twice. The
// generation before the last is kept beside it (PATH.1), written before the new one replaces the
// file, and read when the file itself is damaged.
class ForwardLedger final {
public:
    enum class Status {
        Missing,   // the very first start: no ledger yet
        Damaged,   // the file and its previous generation are both unreadable or cut short
        Read,      // the file
        FellBack,  // the file was damaged (or gone), its previous generation read well
    };

    // How many messages it remembers: the card holds 411, and the ones gone from it are kept too,
    // up to this many in all.
    static constexpr qsizetype kRemembered = 1024;
    // The most of the file that is read: 1024 keys take some 60 KB.
    static constexpr qint64 kMaxFileBytes = 512 * 1024;
    static inline const QString kPreviousSuffix = QStringLiteral(".1");
    static inline const QString kDamagedSuffix = QStringLiteral(".damaged");

    explicit ForwardLedger(QString path);
    ForwardLedger(QString path, FileSaver& saver);

    // Reads the file, or its previous generation when the file is damaged. A link, a FIFO or a
    // folder where either belongs is moved aside (PATH.damaged) and neither read nor followed.
    Status load();
    // Why the file (and its previous generation) could not be read, after load(): for the log.
    const QString& damage() const { return damage_; }

    // The message was examined (in memory: it may not be on disk yet).
    bool knows(const CardMessageKey& key) const;
    // The message is examined in the file on disk.
    bool recordedOnDisk(const CardMessageKey& key) const;

    // The messages on the card as just examined come first among the ones remembered; the file is
    // written when that changes them. False with the reason when it cannot be written: the ledger
    // then waits to be written (writePending()), and writePending() tries again.
    bool record(const QList<CardMessageKey>& examined, QString* error);
    // One message is examined (its mail is in the outbox): it comes first, and the file is written.
    bool add(const CardMessageKey& key, QString* error);
    bool writePending() const { return pending_; }
    bool writeAgain(QString* error);

    const QString& path() const { return path_; }
    QString previousPath() const { return path_ + kPreviousSuffix; }

    // What a ledger file holds; nothing when the bytes are not one whole ledger.
    static std::optional<QList<CardMessageKey>> parse(const QByteArray& bytes);

private:
    enum class Read { Missing, Damaged, Read };
    Read readFile(const QString& path, QList<CardMessageKey>& keys, QByteArray& bytes);
    bool write(QString* error);

    QString path_;
    FileSaver& saver_;
    QList<CardMessageKey> keys_;     // what the ledger says now
    QList<CardMessageKey> diskKeys_; // what the file on disk says
    QByteArray diskBytes_;           // the file on disk, written again as the previous generation
    bool diskWhole_ = false;         // the file on disk is diskBytes_
    bool pending_ = false;           // the last write failed
    QString damage_;
};
