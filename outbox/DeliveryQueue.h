#pragma once

#include "outbox/DeliveryTarget.h"
#include "outbox/OutboxEntry.h"
#include "outbox/OutboxFolder.h"
#include "outbox/RetrySchedule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

class Clock;
class DeliveryLog;
class FileSaver;
class FileWriter;
class ForwardLedger;
class Notices;

// The outbox's deliveries on their way: each target's entries one at a time in arrival order,
// different targets side by side. An entry is written to disk before its first attempt and goes
// out only once the writer has reported it there (and the target's ledger has its page); its
// request is handed over only after the mark "handed over" is on disk. A delivered entry leaves the
// outbox; one refused for the moment is tried again after 1, 2, 5, 10, 30 minutes, then every 30,
// no sooner than the peer asked, for the retry hours, then kept in failed/ like one refused for
// good. Every write (an entry, its mark, its removal, its move to failed/, the ledgers) runs on the
// file writer's thread, so the window never waits on the disk.
//
// When a write fails (a full disk) nothing is sent: one line in the log, one box, and every write
// owed is tried again on the retry schedule; sending resumes by itself once they all succeed.
class DeliveryQueue final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString folder;
        EntryFormat format;
        FileSaver* saver = nullptr;   // nothing: the system's
        FileWriter* writer = nullptr; // nothing: the program's one writer
        qint64 retryHours = retryschedule::kDefaultHours; // 0 or less: the default
        // How often waiting entries are looked at when nothing else wakes them.
        std::chrono::milliseconds wakeUpEvery = std::chrono::seconds(15);
        // The box of a failed write: this text, then the path and the system's reason.
        QString cannotWriteBox;
        // What the log line of a failed write says follows: ": no mail is sent until it can be written".
        QString cannotWriteLog;
    };

    DeliveryQueue(Options options, const Clock& clock, DeliveryLog& log, Notices& notices,
                  QObject* parent = nullptr);
    // What was posted to the writer is written before the queue goes (its reports are dropped).
    ~DeliveryQueue() override;

    struct Damaged {
        QString name; // the entry's name in the folder
        QString why;
    };
    struct Contents {
        QList<OutboxEntry> entries; // in arrival order
        QList<Damaged> damaged;     // moved aside to failed/ and never sent
    };
    // The entries of the kind waiting in `folder`. Only regular files within the kind's bound are
    // read (never through a link); an entry that is not one whole delivery is moved aside to
    // failed/ as it is (a link stays a link) and the others still load.
    static Contents readEntries(OutboxFolder& folder, const EntryFormat& format);

    // Reads the entries waiting in the folder (they wait for their target to be added) and what
    // failed/ holds. An entry that is not one whole delivery, or not a regular file within the
    // kind's bound, is moved aside to failed/ as it is, logged and never sent.
    void load();

    // Entries filed under the target's name go to it from now on. `ledger` (may be none) says which
    // pages are recorded on disk; an entry that waits for the ledger goes only once its page is
    // there. Its writes go through the writer from now on, and a failure stops the sending too.
    void addTarget(DeliveryTarget& target, ForwardLedger* ledger);
    // The target goes: its attempt under way is dropped; its entries stay and wait for it.
    void removeTarget(const QString& name);
    // The ledger is written on the writer from now on (before its target comes, if need be); its
    // failures stop the sending, its writes owed are retried with the others. dropLedger() before
    // it goes.
    void takeLedger(ForwardLedger& ledger);
    void dropLedger(ForwardLedger& ledger);

    QString nextId() { return folder_.nextId(); }
    // A new delivery: written to disk, then tried as soon as its turn comes.
    void enqueue(OutboxEntry entry);
    // A delivery that must not be tried at all: kept in failed/ at once, with the reason.
    void refuse(OutboxEntry entry, const QString& why);

    // The target has the page waiting, under way, or in failed/.
    bool has(const QString& target, const CardMessageKey& key) const;
    // The target's waiting entry of this page is not on disk yet: its ledger must not take the page in.
    bool inMemoryOnly(const QString& target, const CardMessageKey& key) const;
    // Entries waiting or under way, of every target (those whose target is not there included).
    int waitingCount() const { return static_cast<int>(entries_.size()); }
    // Nothing is under way, being written, or due now.
    bool idle() const;
    // A write failed and has not succeeded since: nothing is sent.
    bool waitsForWrites() const { return blocked_; }
    // The program ends: attempts under way are dropped, nothing new starts.
    void stop();
    // Something the targets' readiness hangs on changed: look again.
    void wake();

    void setRetryHours(qint64 hours) { options_.retryHours = hours; }
    QString pathOf(const QString& id) const { return folder_.pathOf(id); }
    QString failedFolder() const { return folder_.failedFolder(); }

signals:
    void waitingChanged(int count);

private:
    enum class Write { Save, Remove, ToFailed };
    enum class Leaving { No, Delivered, ToFailed };
    struct Held {
        OutboxEntry entry;
        bool failureShown = false; // an earlier failure was reported to the user
        bool onDisk = false;       // a version of it is on disk (the writer said so)
        bool owed = false;         // its last write failed: written again with the other writes owed
        bool ledgerHasIt = false;  // its page was found in the ledger on disk
        bool logged = false;       // "queued" (or that it waits in memory) is in the log
        int inFlight = 0;          // writes posted that have not reported
        quint64 lastPosted = 0;
        Leaving leaving = Leaving::No;
        bool current() const { return inFlight == 0 && !owed; }
    };
    struct Lane {
        DeliveryTarget* target = nullptr;
        ForwardLedger* ledger = nullptr;
        std::unique_ptr<QObject> context; // its connections go with it
        QString currentId;                // the entry under way
        quint64 attemptNumber = 0;        // tells a late report of an attempt dropped since
        bool handedOver = false;          // this attempt's request went out whole
        bool withheld = false;            // its mark could not be written: nothing went out
        bool tryQueued = false;
        QTimer wakeUp;
    };

    Held* find(const QString& id);
    Lane* laneOf(const QString& name);
    bool canSend(Held& h, const Lane& lane) const;
    void post(Held& h, Write kind, std::function<void(bool)> then = {});
    void written(const QString& id, quint64 seq, Write kind, bool ok, const QString& error);
    void ledgerWritten(bool ok, const QString& error, const QString& path);
    void writeFailed(const QString& what, const QString& error);
    void retryWrites();
    void endRetryRound();
    bool ledgersWriting() const;
    void scheduleAll();
    void scheduleNext(Lane& lane);
    void scheduleWriteRetry();
    void tryNext(const QString& name);
    void startAttempt(Lane& lane, Held& h);
    void markHandOver(const QString& name, quint64 attempt, std::function<void(bool)> written);
    void attemptEnded(const QString& name, quint64 attempt, const DeliveryOutcome& outcome);
    void unmark(Held& h);
    void leave(Held& h, Leaving how);
    void keepInFailed(Held& h, const QString& why);
    void log(const OutboxEntry& e, const QString& what);
    qint64 retryHours() const;

    Options options_;
    const Clock& clock_;
    DeliveryLog& log_;
    Notices& notices_;
    FileWriter& writer_;
    OutboxFolder folder_;
    std::list<Held> entries_; // in arrival order
    std::map<QString, std::unique_ptr<Lane>> lanes_;
    QList<QPair<QString, CardMessageKey>> failed_; // (target, page) in failed/
    std::vector<ForwardLedger*> ledgers_;          // written on the writer, watched for failures
    int inFlight_ = 0;       // writes posted that have not reported, of every entry
    quint64 lastSeq_ = 0;
    bool blocked_ = false;   // a write failed: nothing is sent until the writes owed succeed
    int writeFailures_ = 0;
    QDateTime writeRetryAt_;
    bool retrying_ = false;  // the writes owed are being written again
    bool roundFailed_ = false;
    bool retryQueued_ = false;
    QTimer retryTimer_;
    bool stopped_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // the writer's reports come only while it lives
};
