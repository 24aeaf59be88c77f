#pragma once

#include "outbox/CardMessageKey.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class FileSaver;
class FileWriter;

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
    // Waits for a write in flight, which uses the saver.
    ~ForwardLedger();
    ForwardLedger(const ForwardLedger&) = delete;
    ForwardLedger& operator=(const ForwardLedger&) = delete;

    // From now on the file is written on `writer`'s thread: record(), add() and writeAgain() only
    // post the bytes, and the file counts as on disk (recordedOnDisk()) when the writer reports;
    // `written` is then told, on this thread, whether it succeeded. A change made while a write is
    // in flight is written after it.
    void writeOn(FileWriter& writer, std::function<void(bool ok, const QString& error)> written);
    // A write is in flight on the writer, or a change waits for it to be written after it.
    bool writing() const { return inFlight_ > 0 || queued_; }
    // writeOn() has been called.
    bool onWriter() const { return writer_ != nullptr; }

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
    // then waits to be written (writePending()), and writeAgain() tries again. Written on a
    // writer's thread, a failure is told to the writer's report instead.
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
    void post();
    void setKeys(QList<CardMessageKey> keys);
    void setDiskKeys(QList<CardMessageKey> keys);
    bool upToDate() const;
    // The writer's report: `set` is the look-up set of `keys`, made on the writer's thread.
    void written(bool ok, const QString& error, const QList<CardMessageKey>& keys, QSet<CardMessageKey> set,
                 const QByteArray& bytes);

    QString path_;
    FileSaver& saver_;
    QList<CardMessageKey> keys_;     // what the ledger says now
    QList<CardMessageKey> diskKeys_; // what the file on disk says
    // The same as sets: a check asks for every message on the card, the queue for every entry.
    QSet<CardMessageKey> known_;
    QSet<CardMessageKey> onDisk_;
    QByteArray diskBytes_;           // the file on disk, written again as the previous generation
    bool diskWhole_ = false;         // the file on disk is diskBytes_
    bool pending_ = false;           // the last write failed
    QString damage_;
    FileWriter* writer_ = nullptr;
    std::function<void(bool, const QString&)> report_;
    int inFlight_ = 0;               // writes posted that have not reported
    bool queued_ = false;            // changed while a write was in flight: written when it reports
    QList<CardMessageKey> posted_;   // what the last write posted says
    // The file on disk as the writer's thread knows it (the next write's previous generation);
    // touched only there once the first write is posted.
    struct WriterSide {
        QByteArray diskBytes;
    };
    std::shared_ptr<WriterSide> writerSide_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // the writer's reports come only while it lives
};
