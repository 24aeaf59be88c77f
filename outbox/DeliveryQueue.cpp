#include "outbox/DeliveryQueue.h"

#include "outbox/DeliveryLog.h"
#include "outbox/ForwardLedger.h"
#include "platform/Clock.h"
#include "platform/DataFile.h"
#include "platform/FileSaver.h"
#include "platform/FileWriter.h"
#include "platform/Notices.h"

#include <algorithm>

DeliveryQueue::DeliveryQueue(Options options, const Clock& clock, DeliveryLog& log, Notices& notices,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(clock), log_(log), notices_(notices),
      writer_(options_.writer ? *options_.writer : FileWriter::shared()),
      folder_(options_.folder, options_.format.suffix, options_.saver ? *options_.saver : FileSaver::system()) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { scheduleWriteRetry(); });
}

DeliveryQueue::~DeliveryQueue() {
    alive_.reset();
    stopped_ = true;
    if (inFlight_ > 0)
        writer_.drain();
}

qint64 DeliveryQueue::retryHours() const {
    // A value that would give up at once is not what anyone means: it counts as the default.
    return options_.retryHours > 0 ? options_.retryHours : retryschedule::kDefaultHours;
}

void DeliveryQueue::log(const OutboxEntry& e, const QString& what) {
    log_.write(e.id + u' ' + options_.format.describe(e) + QStringLiteral(" page=\"") + e.key.text() +
               QStringLiteral("\": ") + what);
}

DeliveryQueue::Contents DeliveryQueue::readEntries(OutboxFolder& folder, const EntryFormat& format) {
    Contents contents;
    for (const QString& name : folder.entries()) {
        const DataFileRead file = folder.read(name, format.maxBytes);
        QString why;
        std::optional<OutboxEntry> entry;
        if (file.ok())
            entry = format.entryOf(file.bytes, &why);
        else
            why = unreadableText(name, file.outcome, format.maxBytes);
        if (entry && entry->id + format.suffix != name) {
            why = QStringLiteral("its id is not its name");
            entry.reset();
        }
        if (entry) {
            contents.entries.append(std::move(*entry));
            continue;
        }
        // Kept for a person to look at, never sent: what it would send is not known for sure.
        contents.damaged.append({name, why});
        folder.moveAside(name);
    }
    return contents;
}

void DeliveryQueue::load() {
    const EntryFormat& format = options_.format;
    Contents contents = readEntries(folder_, format);
    for (const Damaged& d : contents.damaged)
        log_.write(QStringLiteral("outbox file %1 is damaged (%2): kept in failed/ and not sent").arg(d.name, d.why));
    for (OutboxEntry& entry : contents.entries) {
        if (entry.handedOverAt.isValid())
            log(entry, format.foundHandedOver);
        Held h;
        // An entry found waiting was tried before this start, or never: either way its box, if
        // any, was for that run.
        h.failureShown = !entry.attempts.isEmpty();
        h.onDisk = true;
        h.logged = true;
        h.entry = std::move(entry);
        entries_.push_back(std::move(h));
    }
    for (const QString& name : folder_.failedEntries()) {
        const DataFileRead file = folder_.readFailed(name, format.maxBytes);
        if (!file.ok())
            continue;
        if (const std::optional<OutboxEntry> e = format.entryOf(file.bytes, nullptr))
            failed_.append({e->target, e->key});
    }
    emit waitingChanged(waitingCount());
}

DeliveryQueue::Held* DeliveryQueue::find(const QString& id) {
    for (Held& h : entries_)
        if (h.entry.id == id)
            return &h;
    return nullptr;
}

DeliveryQueue::Lane* DeliveryQueue::laneOf(const QString& name) {
    const auto it = lanes_.find(name);
    return it == lanes_.end() ? nullptr : it->second.get();
}

void DeliveryQueue::addTarget(DeliveryTarget& target, ForwardLedger* ledger) {
    const QString name = target.name();
    removeTarget(name);
    auto lane = std::make_unique<Lane>();
    lane->target = &target;
    lane->ledger = ledger;
    lane->context = std::make_unique<QObject>();
    lane->wakeUp.setSingleShot(true);
    QObject* context = lane->context.get();
    connect(&lane->wakeUp, &QTimer::timeout, context, [this, name] { tryNext(name); });
    connect(&target, &DeliveryTarget::finished, context, [this, name](const DeliveryOutcome& o) {
        if (Lane* l = laneOf(name))
            attemptEnded(name, l->attemptNumber, o);
    });
    connect(&target, &DeliveryTarget::handedOver, context, [this, name] {
        if (Lane* l = laneOf(name); l && !l->currentId.isEmpty())
            l->handedOver = true;
    });
    connect(&target, &DeliveryTarget::readyAgain, context, [this, name] {
        if (Lane* l = laneOf(name))
            scheduleNext(*l);
    });
    Lane& l = *lane;
    lanes_[name] = std::move(lane);
    if (ledger != nullptr) {
        takeLedger(*ledger);
        // An entry on disk whose page the ledger lacks (the program ended between the two writes) is
        // entered now, so that it goes out and its page is known for sent.
        for (const Held& h : entries_)
            if (h.entry.target == name && h.onDisk && h.entry.waitsForLedger && !ledger->recordedOnDisk(h.entry.key)) {
                QString error;
                if (!ledger->add(h.entry.key, &error))
                    writeFailed(ledger->path(), error);
            }
    }
    scheduleNext(l);
}

void DeliveryQueue::takeLedger(ForwardLedger& ledger) {
    if (std::find(ledgers_.begin(), ledgers_.end(), &ledger) != ledgers_.end())
        return;
    ledgers_.push_back(&ledger);
    const QString path = ledger.path();
    ledger.writeOn(writer_, [this, path, alive = std::weak_ptr<int>(alive_)](bool ok, const QString& error) {
        if (!alive.expired())
            ledgerWritten(ok, error, path);
    });
}

void DeliveryQueue::dropLedger(ForwardLedger& ledger) {
    for (auto& [name, lane] : lanes_)
        if (lane->ledger == &ledger)
            lane->ledger = nullptr;
    std::erase(ledgers_, &ledger);
}

void DeliveryQueue::removeTarget(const QString& name) {
    const auto it = lanes_.find(name);
    if (it == lanes_.end())
        return;
    // An entry under way was handed over, perhaps: it stays marked as such until its next attempt.
    if (!it->second->currentId.isEmpty())
        it->second->target->abort();
    lanes_.erase(it);
}

void DeliveryQueue::stop() {
    stopped_ = true;
    retryTimer_.stop();
    for (auto& [name, lane] : lanes_) {
        lane->wakeUp.stop();
        if (!lane->currentId.isEmpty())
            lane->target->abort();
        lane->currentId.clear();
        ++lane->attemptNumber;
    }
}

void DeliveryQueue::wake() {
    scheduleAll();
}

bool DeliveryQueue::has(const QString& target, const CardMessageKey& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Held& h) { return h.entry.key == key && h.entry.target == target; }) ||
           failed_.contains(qMakePair(target, key));
}

bool DeliveryQueue::inMemoryOnly(const QString& target, const CardMessageKey& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Held& h) { return !h.onDisk && h.entry.key == key && h.entry.target == target; });
}

bool DeliveryQueue::ledgersWriting() const {
    return std::any_of(ledgers_.begin(), ledgers_.end(), [](const ForwardLedger* l) { return l->writing(); });
}

// An entry goes out only when its file is on disk as it stands, and its page is in the ledger on disk.
bool DeliveryQueue::canSend(Held& h, const Lane& lane) const {
    if (blocked_ || !h.onDisk || !h.current() || h.leaving != Leaving::No)
        return false;
    if (!h.entry.waitsForLedger || lane.ledger == nullptr || h.ledgerHasIt)
        return true;
    // Once on disk it counts for good: the ledger may forget a page long gone from the card.
    h.ledgerHasIt = lane.ledger->recordedOnDisk(h.entry.key);
    return h.ledgerHasIt;
}

bool DeliveryQueue::idle() const {
    if (inFlight_ > 0 || retryQueued_ || ledgersWriting())
        return false;
    for (const auto& [name, lane] : lanes_)
        if (!lane->currentId.isEmpty() || lane->tryQueued)
            return false;
    const QDateTime now = clock_.now();
    if (blocked_)
        return writeRetryAt_ > now;
    for (const auto& [name, lane] : lanes_) {
        if (!lane->target->ready())
            continue;
        for (const Held& h : entries_)
            if (h.entry.target == name && h.entry.nextAttempt <= now && canSend(const_cast<Held&>(h), *lane))
                return false;
    }
    return true;
}

void DeliveryQueue::post(Held& h, Write kind, std::function<void(bool)> then) {
    const quint64 seq = ++lastSeq_;
    h.lastPosted = seq;
    ++h.inFlight;
    h.owed = false;
    ++inFlight_;
    const QString id = h.entry.id;
    QByteArray bytes = kind == Write::Remove ? QByteArray() : options_.format.bytesOf(h.entry);
    OutboxFolder* folder = &folder_;
    writer_.post(alive_, [this, folder, kind, id, seq, bytes = std::move(bytes),
                          then = std::move(then)]() mutable -> FileWriter::Report {
        QString error;
        bool ok = false;
        switch (kind) {
        case Write::Save:
            ok = folder->save(id, bytes, &error);
            break;
        case Write::Remove:
            ok = folder->remove(id, &error);
            break;
        case Write::ToFailed:
            ok = folder->moveToFailed(id, bytes, &error);
            break;
        }
        return [this, id, seq, kind, ok, error, then = std::move(then)] {
            written(id, seq, kind, ok, error);
            if (then)
                then(ok);
        };
    });
}

void DeliveryQueue::written(const QString& id, quint64 seq, Write kind, bool ok, const QString& error) {
    --inFlight_;
    Held* h = find(id);
    if (h != nullptr) {
        --h->inFlight;
        if (seq == h->lastPosted)
            h->owed = !ok;
        if (kind == Write::Save) {
            const bool first = ok && !h->onDisk;
            h->onDisk = h->onDisk || ok;
            if (!h->logged) {
                h->logged = true;
                log(h->entry, ok ? QStringLiteral("queued")
                                 : QStringLiteral("queued in memory: its file cannot be written, it is not sent until it is"));
            }
            if (first && h->entry.waitsForLedger)
                if (Lane* lane = laneOf(h->entry.target); lane && lane->ledger) {
                    QString e;
                    if (!lane->ledger->add(h->entry.key, &e))
                        writeFailed(lane->ledger->path(), e);
                }
            if (!ok)
                writeFailed(folder_.pathOf(id), error);
        } else if (ok && h->inFlight == 0) {
            entries_.remove_if([&id](const Held& x) { return x.entry.id == id; });
            h = nullptr;
            emit waitingChanged(waitingCount());
        } else if (!ok) {
            writeFailed(kind == Write::ToFailed ? folder_.failedFolder() : folder_.pathOf(id), error);
        }
    }
    if (!ok && retrying_)
        roundFailed_ = true;
    endRetryRound();
    scheduleAll();
}

void DeliveryQueue::ledgerWritten(bool ok, const QString& error, const QString& path) {
    if (!ok) {
        if (retrying_)
            roundFailed_ = true;
        writeFailed(path, error);
    }
    endRetryRound();
    // The ledger on disk may now hold a page whose entry waited for it.
    scheduleAll();
}

// The first failed write stops the sending: one line in the log, one box; the writes are tried
// again on the retry schedule.
void DeliveryQueue::writeFailed(const QString& what, const QString& error) {
    if (blocked_)
        return;
    blocked_ = true;
    writeFailures_ = 1;
    writeRetryAt_ = clock_.now().addSecs(std::chrono::seconds(retryschedule::delayAfter(writeFailures_)).count());
    log_.write(QStringLiteral("cannot write %1: %2").arg(what, error) + options_.cannotWriteLog);
    notices_.notify(options_.cannotWriteBox + what + QStringLiteral(": ") + error, QStringLiteral("Vorlix"),
                    Prompts::Icon::Exclamation);
    scheduleWriteRetry();
}

void DeliveryQueue::scheduleWriteRetry() {
    if (!blocked_ || retrying_ || retryQueued_ || stopped_)
        return;
    const QDateTime now = clock_.now();
    if (writeRetryAt_ <= now) {
        retryQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                retryQueued_ = false;
                retryWrites();
            },
            Qt::QueuedConnection);
        return;
    }
    retryTimer_.start(std::min(std::chrono::milliseconds(now.msecsTo(writeRetryAt_)), options_.wakeUpEvery));
}

// Every write that is owed, in arrival order, then the ledgers; sending resumes when all succeed.
void DeliveryQueue::retryWrites() {
    if (!blocked_ || retrying_ || stopped_)
        return;
    retrying_ = true;
    roundFailed_ = false;
    for (Held& h : entries_) {
        if (!h.owed || h.inFlight > 0)
            continue;
        switch (h.leaving) {
        case Leaving::No:
            post(h, Write::Save);
            break;
        case Leaving::Delivered:
            post(h, Write::Remove);
            break;
        case Leaving::ToFailed:
            post(h, Write::ToFailed);
            break;
        }
    }
    for (ForwardLedger* ledger : ledgers_) {
        QString error;
        if (!ledger->writeAgain(&error))
            roundFailed_ = true;
    }
    endRetryRound();
}

// The round of writes owed has reported: sending resumes, or the next round waits its turn.
void DeliveryQueue::endRetryRound() {
    if (!retrying_ || inFlight_ > 0 || ledgersWriting())
        return;
    retrying_ = false;
    const bool owed = std::any_of(entries_.begin(), entries_.end(), [](const Held& h) { return h.owed; }) ||
                      std::any_of(ledgers_.begin(), ledgers_.end(), [](const ForwardLedger* l) { return l->writePending(); });
    if (roundFailed_ || owed) {
        ++writeFailures_;
        writeRetryAt_ = clock_.now().addSecs(std::chrono::seconds(retryschedule::delayAfter(writeFailures_)).count());
        scheduleWriteRetry();
        return;
    }
    blocked_ = false;
    writeFailures_ = 0;
    log_.resume();
    log_.write(QStringLiteral("the outbox and the ledger are written again: sending resumes"));
    scheduleAll();
}

void DeliveryQueue::scheduleAll() {
    for (auto& [name, lane] : lanes_)
        scheduleNext(*lane);
    scheduleWriteRetry();
}

void DeliveryQueue::scheduleNext(Lane& lane) {
    if (stopped_ || !lane.currentId.isEmpty() || lane.tryQueued)
        return;
    if (blocked_) {
        lane.wakeUp.stop();
        scheduleWriteRetry();
        return;
    }
    const QString name = lane.target->name();
    std::optional<QDateTime> due;
    for (Held& h : entries_)
        if (h.entry.target == name && (!due || h.entry.nextAttempt < *due) && canSend(h, lane))
            due = h.entry.nextAttempt;
    if (!due) {
        lane.wakeUp.stop();
        return;
    }
    const QDateTime now = clock_.now();
    if (*due <= now) {
        lane.tryQueued = true;
        QMetaObject::invokeMethod(this, [this, name] { tryNext(name); }, Qt::QueuedConnection);
        return;
    }
    lane.wakeUp.start(std::min(std::chrono::milliseconds(now.msecsTo(*due)), options_.wakeUpEvery));
}

void DeliveryQueue::tryNext(const QString& name) {
    Lane* lane = laneOf(name);
    if (lane == nullptr)
        return;
    lane->tryQueued = false;
    if (stopped_ || !lane->currentId.isEmpty())
        return;
    if (blocked_) {
        scheduleWriteRetry();
        return;
    }
    // In arrival order; an entry that waits for its retry lets the later ones go in their turn.
    const QDateTime now = clock_.now();
    for (Held& h : entries_)
        if (h.entry.target == name && h.entry.nextAttempt <= now && canSend(h, *lane)) {
            if (!lane->target->ready()) {
                // Looked at again now and then, and whenever the target says it is ready.
                lane->wakeUp.start(options_.wakeUpEvery);
                return;
            }
            startAttempt(*lane, h);
            return;
        }
    scheduleNext(*lane);
}

void DeliveryQueue::startAttempt(Lane& lane, Held& h) {
    const QString name = lane.target->name();
    const quint64 attempt = ++lane.attemptNumber;
    lane.currentId = h.entry.id;
    lane.handedOver = false;
    lane.withheld = false;
    DeliveryTarget::HandOverMark mark;
    if (lane.target->marksItself()) {
        lane.target->attempt(h.entry, h.failureShown, [this, name, attempt](std::function<void(bool)> written) {
            markHandOver(name, attempt, std::move(written));
        });
        return;
    }
    // Marked on disk before the attempt begins: the transport hands the request over on its own and
    // says so only afterwards, so a program killed in between would not know the peer may have it.
    // An entry written marked when it was queued needs no second write.
    if (h.entry.handedOverAt.isValid() && h.entry.attempts.isEmpty()) {
        lane.target->attempt(h.entry, h.failureShown, {});
        return;
    }
    h.entry.handedOverAt = clock_.now();
    const QString id = h.entry.id;
    post(h, Write::Save, [this, name, attempt, id](bool ok) {
        Lane* l = laneOf(name);
        Held* held = find(id);
        if (l == nullptr || l->attemptNumber != attempt || l->currentId != id || held == nullptr)
            return;
        if (!ok || blocked_) {
            // Nothing went out: not an attempt. It waits for the writes.
            l->currentId.clear();
            unmark(*held);
            log(held->entry, QStringLiteral("waits until its record can be written"));
            scheduleNext(*l);
            return;
        }
        l->target->attempt(held->entry, held->failureShown, {});
    });
}

// The target is about to hand the request over: the mark goes to disk first, and the target hears
// whether it is there. When it cannot be written (or the sending has stopped) nothing goes out.
void DeliveryQueue::markHandOver(const QString& name, quint64 attempt, std::function<void(bool)> written) {
    Lane* lane = laneOf(name);
    Held* h = lane != nullptr && lane->attemptNumber == attempt ? find(lane->currentId) : nullptr;
    if (h == nullptr || !canSend(*h, *lane)) {
        if (lane != nullptr && lane->attemptNumber == attempt)
            lane->withheld = true;
        // Answered from the event loop, as a write's report would be.
        QMetaObject::invokeMethod(this, [written = std::move(written)] { written(false); }, Qt::QueuedConnection);
        return;
    }
    h->entry.handedOverAt = clock_.now();
    const QString id = h->entry.id;
    post(*h, Write::Save, [this, name, attempt, id, written = std::move(written)](bool ok) {
        Lane* l = laneOf(name);
        if (l == nullptr || l->attemptNumber != attempt || l->currentId != id)
            return; // the attempt was dropped meanwhile
        Held* held = find(id);
        if (!ok || blocked_ || held == nullptr) {
            if (held != nullptr)
                unmark(*held);
            l->withheld = true;
            written(false);
            return;
        }
        written(true);
    });
}

// A mark written for a request that did not go is taken back: in memory at once, on disk with the
// writes owed (or now, when nothing stops them), so that a restart does not name it as possibly twice.
void DeliveryQueue::unmark(Held& h) {
    if (!h.entry.handedOverAt.isValid())
        return;
    h.entry.handedOverAt = QDateTime();
    if (blocked_)
        h.owed = h.inFlight == 0 ? true : h.owed;
    else
        post(h, Write::Save);
}

void DeliveryQueue::attemptEnded(const QString& name, quint64 attempt, const DeliveryOutcome& outcome) {
    Lane* lane = laneOf(name);
    if (lane == nullptr || lane->attemptNumber != attempt || lane->currentId.isEmpty())
        return;
    const QString id = lane->currentId;
    lane->currentId.clear();
    const bool withheld = std::exchange(lane->withheld, false);
    const bool handedOver = std::exchange(lane->handedOver, false);
    Held* found = find(id);
    if (found == nullptr) {
        scheduleNext(*lane);
        return;
    }
    Held& h = *found;
    if (withheld) {
        // Nothing of the request went out: not an attempt. It waits for the writes.
        log(h.entry, outcome.detail + QStringLiteral(" -> waits until its record can be written"));
        scheduleNext(*lane);
        return;
    }
    const QDateTime now = clock_.now();
    h.entry.attempts.append({now, outcome.detail});
    // The request went out whole and no answer said it arrived: the peer may have it all the same.
    const bool mayHaveIt = handedOver && outcome.kind != DeliveryOutcome::Kind::Delivered;
    h.entry.handedOverAt = QDateTime();
    h.failureShown = true;
    switch (outcome.kind) {
    case DeliveryOutcome::Kind::Delivered:
        log(h.entry, outcome.detail + QStringLiteral(" -> delivered"));
        leave(h, Leaving::Delivered);
        break;
    case DeliveryOutcome::Kind::Refused:
        keepInFailed(h, outcome.detail + QStringLiteral(" -> refused for good, kept in failed/"));
        break;
    case DeliveryOutcome::Kind::Hold:
        h.failureShown = false; // the next failure of its kind shows its box again
        log(h.entry, outcome.detail + QStringLiteral(" -> ") + outcome.waitsFor);
        post(h, Write::Save);
        break;
    case DeliveryOutcome::Kind::Retry: {
        // A Retry-After moves the next try later, never earlier.
        const std::optional<QDateTime> next = retryschedule::nextTry(
            h.entry.created, now, static_cast<int>(h.entry.attempts.size()), options_.retryHours, outcome.notBefore);
        if (!next) {
            keepInFailed(h, outcome.detail + QStringLiteral(" -> tried for %1 hours: given up, kept in failed/")
                                                 .arg(retryHours()));
            break;
        }
        h.entry.nextAttempt = *next;
        log(h.entry, outcome.detail + QStringLiteral(" -> next attempt at ") + next->toString(Qt::ISODate) +
                         (mayHaveIt ? options_.format.handedOverThenLost : QString()));
        post(h, Write::Save);
        break;
    }
    }
    scheduleNext(*lane);
}

void DeliveryQueue::keepInFailed(Held& h, const QString& why) {
    log(h.entry, why);
    failed_.append({h.entry.target, h.entry.key});
    leave(h, Leaving::ToFailed);
}

// The file of an entry that leaves goes (to failed/, or away once delivered); the entry is never
// tried again, and stays counted until its file has gone. A failure is tried again with the other
// writes owed.
void DeliveryQueue::leave(Held& h, Leaving how) {
    h.leaving = how;
    post(h, how == Leaving::ToFailed ? Write::ToFailed : Write::Remove);
}

void DeliveryQueue::enqueue(OutboxEntry entry) {
    Held h;
    Lane* lane = laneOf(entry.target);
    // When the target has nothing under way and nothing due, its attempt begins as soon as the
    // entry is on disk: the entry is written marked at once, which saves a second write for the mark
    // (a program ended in between names a delivery as possibly twice that never went: a "may",
    // never a loss).
    if (lane != nullptr && !lane->target->marksItself() && !blocked_ && !stopped_ && lane->currentId.isEmpty() &&
        !lane->tryQueued && lane->target->ready() &&
        std::none_of(entries_.begin(), entries_.end(), [&](const Held& w) {
            return w.entry.target == entry.target && w.leaving == Leaving::No && w.entry.nextAttempt <= entry.created;
        }))
        entry.handedOverAt = entry.created;
    h.entry = std::move(entry);
    entries_.push_back(std::move(h));
    post(entries_.back(), Write::Save);
    emit waitingChanged(waitingCount());
}

void DeliveryQueue::refuse(OutboxEntry entry, const QString& why) {
    entry.attempts.append({clock_.now(), why});
    log(entry, why + QStringLiteral(" -> not sent, kept in failed/"));
    failed_.append({entry.target, entry.key});
    OutboxFolder* folder = &folder_;
    DeliveryLog* deliveryLog = &log_;
    const QString id = entry.id;
    const QString failedFolder = folder_.failedFolder();
    ++inFlight_;
    writer_.post(alive_, [this, folder, deliveryLog, id, failedFolder,
                          bytes = options_.format.bytesOf(entry)]() -> FileWriter::Report {
        QString error;
        const bool ok = folder->moveToFailed(id, bytes, &error);
        return [this, deliveryLog, ok, error, failedFolder] {
            --inFlight_;
            if (!ok)
                deliveryLog->write(QStringLiteral("cannot write %1: %2").arg(failedFolder, error));
            endRetryRound();
        };
    });
}
