#include "push/PushForwarder.h"

#include "outbox/RetrySchedule.h"

#include "mail/MailForwarder.h"
#include "platform/Clock.h"
#include "platform/Notices.h"
#include "platform/SecretStore.h"
#include "push/PushTargets.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>

namespace {

const QString kCannotWrite = QStringLiteral(
    "転送待ちのページを保存できません。転送は続けますが、終了すると転送待ちのページは失われます。");

} // namespace

QString PushForwarder::ledgerFileOf(const QString& ruleName) {
    // A rule's name may hold any character: the file is named by its hash.
    return QStringLiteral("examined-rule-") +
           QString::fromLatin1(QCryptographicHash::hash(ruleName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16)) +
           QStringLiteral(".json");
}

PushForwarder::PushForwarder(Options options, const Clock& clock, SecretStore& secrets, Notices& notices,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(clock), secrets_(secrets), notices_(notices),
      outbox_(options_.outboxFolder), log_(QDir(options_.outboxFolder).filePath(MailForwarder::kLogFileName), clock) {
    if (options_.retryHours <= 0)
        options_.retryHours = 48;
    const PushOutbox::Loaded loaded = outbox_.load();
    for (const QString& name : loaded.damaged)
        log_.write(QStringLiteral("outbox file %1 is damaged: kept in failed/ and not sent").arg(name));
    for (const PushEntry& e : loaded.entries) {
        if (e.handedOverAt.isValid())
            log(e, QStringLiteral("the last attempt was cut off before its answer (the page may have been handed "
                                  "over): sent again, it may arrive twice"));
        orphans_.append(e);
    }
    failed_ = outbox_.failedDeliveries();
    reload();
}

PushForwarder::~PushForwarder() {
    stop();
}

void PushForwarder::stop() {
    stopped_ = true;
    for (auto& [name, q] : queues_) {
        q->wakeUp.stop();
        if (q->target)
            q->target->abort();
        q->currentId.clear();
    }
}

forwardrules::Loaded PushForwarder::reload() {
    forwardrules::Loaded loaded = forwardrules::load(options_.rulesFile);
    if (!loaded.exists) {
        applyRules({});
        return loaded;
    }
    if (!loaded.parsed.ok) {
        log_.write(QStringLiteral("%1 refused, %2; the rules in use stay")
                       .arg(options_.rulesFile, loaded.parsed.errorText()));
        return loaded;
    }
    applyRules(loaded.parsed.rules);
    return loaded;
}

void PushForwarder::applyRules(const QList<ForwardRule>& rules) {
    // The entries of every queue go back to the pool and are handed to the rule of their name.
    QList<PushEntry> pool = orphans_;
    orphans_.clear();
    for (auto& [name, q] : queues_) {
        if (q->target)
            q->target->abort();
        // An entry under way was handed over, perhaps: it stays marked as such until its next attempt.
        pool += q->entries;
    }
    queues_.clear();
    rules_ = rules;
    for (const ForwardRule& rule : rules) {
        auto q = std::make_unique<Queue>();
        q->rule = rule;
        q->ledger = std::make_unique<ForwardLedger>(QDir(options_.outboxFolder).filePath(ledgerFileOf(rule.name)));
        const ForwardLedger::Status status = q->ledger->load();
        q->ledgerKnown = status == ForwardLedger::Status::Read;
        if (status == ForwardLedger::Status::Damaged)
            log_.write(QStringLiteral("the ledger of rule %1 is damaged: no message on the card now is taken for new")
                           .arg(rule.name));
        q->wakeUp.setSingleShot(true);
        const QString name = rule.name;
        connect(&q->wakeUp, &QTimer::timeout, this, [this, name] { tryNext(name); });
        queues_[rule.name] = std::move(q);
    }
    std::stable_sort(pool.begin(), pool.end(), [](const PushEntry& a, const PushEntry& b) { return a.id < b.id; });
    for (PushEntry& e : pool) {
        const auto it = queues_.find(e.rule);
        if (it == queues_.end())
            orphans_.append(std::move(e)); // waits for its rule to come back; counted as waiting
        else
            it->second->entries.append(std::move(e));
    }
    for (auto& [name, q] : queues_)
        readSecret(*q);
    emit waitingChanged(waitingCount());
}

void PushForwarder::readSecret(Queue& q) {
    const QString name = q.rule.name;
    // Until the keyring answers, the rule's deliveries wait: a token that exists is not left out.
    secrets_.readSecret(q.rule.secretKey(), [this, name](SecretStore::Status status, const QString& secret) {
        const auto it = queues_.find(name);
        if (it == queues_.end())
            return;
        Queue& rq = *it->second;
        // A URL that cannot go without its secret holds the rule's deliveries: kept and counted,
        // neither tried nor failed, until the rules are read again (the editor's save, a restart).
        if (const QString held = heldWithoutSecret(rq.rule, status, secret); !held.isEmpty()) {
            log_.write(held);
            return;
        }
        rq.secretKnown = true;
        rq.secret = status == SecretStore::Status::Ok ? secret : QString();
        rq.target = makePushTarget(rq.rule, rq.secret, clock_, commandTurns_);
        const QString ruleName = name;
        connect(rq.target.get(), &PushTarget::finished, this,
                [this, ruleName](const PushOutcome& o) {
                    const auto qi = queues_.find(ruleName);
                    if (qi != queues_.end())
                        attemptEnded(ruleName, qi->second->currentId, o);
                });
        connect(rq.target.get(), &PushTarget::handedOver, this, [this, ruleName] {
            const auto qi = queues_.find(ruleName);
            if (qi != queues_.end())
                handedOver(ruleName, qi->second->currentId);
        });
        scheduleNext(rq);
    });
}

int PushForwarder::waitingCount() const {
    qsizetype n = orphans_.size();
    for (const auto& [name, q] : queues_)
        n += q->entries.size();
    return static_cast<int>(n);
}

bool PushForwarder::idle() const {
    const QDateTime now = clock_.now();
    for (const auto& [name, q] : queues_) {
        if (!q->currentId.isEmpty() || q->tryQueued)
            return false;
        if (q->secretKnown &&
            std::any_of(q->entries.begin(), q->entries.end(), [&](const PushEntry& e) { return e.nextAttempt <= now; }))
            return false;
    }
    return true;
}

bool PushForwarder::known(const Queue& q, const CardMessageKey& key) const {
    if (q.ledger->knows(key))
        return true;
    if (std::any_of(q.entries.begin(), q.entries.end(), [&](const PushEntry& e) { return e.page.key == key; }))
        return true;
    return failed_.contains(qMakePair(q.rule.name, key));
}

void PushForwarder::forwardNewMessage(const MessageRecord& message) {
    const CardMessageKey key = CardMessageKey::of(message);
    for (auto& [name, q] : queues_)
        if (!known(*q, key))
            enqueue(*q, message, key);
}

void PushForwarder::cardAtStart(std::span<const MessageRecord> onCard) {
    cardExamined(onCard);
}

void PushForwarder::cardExamined(std::span<const MessageRecord> onCard) {
    for (auto& [name, q] : queues_)
        examine(*q, onCard);
}

void PushForwarder::examine(Queue& q, std::span<const MessageRecord> onCard) {
    // As for mail: a page the rule's ledger does not know is new; at the rule's first reading (a new
    // rule, the very first start) and over a damaged ledger, what is on the card is old.
    QList<CardMessageKey> keys;
    keys.reserve(static_cast<qsizetype>(onCard.size()));
    for (const MessageRecord& m : onCard) {
        keys.append(CardMessageKey::of(m));
        if (q.ledgerKnown && !known(q, keys.constLast()))
            enqueue(q, m, keys.constLast());
    }
    q.ledgerKnown = true;
    QString error;
    if (!q.ledger->record(keys, &error))
        cannotWrite(q.ledger->path(), error);
}

void PushForwarder::enqueue(Queue& q, const MessageRecord& message, const CardMessageKey& key) {
    if (!q.rule.filter.matches(message))
        return;
    PushEntry e;
    e.id = outbox_.nextId();
    e.rule = q.rule.name;
    e.created = clock_.now();
    e.page = PageFields::of(message, options_.station);
    e.page.key = key;
    e.nextAttempt = e.created;
    // When the rule has nothing under way its attempt begins from the event loop right after this:
    // the entry is written marked at once, which saves a second write for the mark (a program ended
    // in between names a page as possibly twice that never went: a "may", never a loss).
    const bool attemptsNext = q.secretKnown && q.target && q.currentId.isEmpty() && !q.tryQueued &&
                              std::none_of(q.entries.begin(), q.entries.end(),
                                           [&](const PushEntry& w) { return w.nextAttempt <= e.created; });
    if (attemptsNext)
        e.handedOverAt = e.created;
    store(e);
    log(e, QStringLiteral("queued"));
    q.entries.append(std::move(e));
    emit waitingChanged(waitingCount());
    // Started from the event loop, so the check that found the page records it in the ledger first.
    scheduleNext(q);
}

void PushForwarder::store(const PushEntry& entry) {
    QString error;
    if (!outbox_.save(entry, &error))
        cannotWrite(outbox_.folder(), error);
}

void PushForwarder::cannotWrite(const QString& what, const QString& error) {
    log_.write(QStringLiteral("cannot write %1: %2").arg(what, error));
    if (writeFailureShown_)
        return;
    writeFailureShown_ = true;
    notices_.notify(kCannotWrite + u"\n" + what, QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
}

void PushForwarder::log(const PushEntry& e, const QString& what) {
    log_.write(QStringLiteral("%1 rule=%2 page=\"%3\": %4").arg(e.id, e.rule, e.page.key.text(), what));
}

void PushForwarder::scheduleNext(Queue& q) {
    if (stopped_ || !q.currentId.isEmpty() || q.tryQueued || !q.secretKnown)
        return;
    if (q.entries.isEmpty()) {
        q.wakeUp.stop();
        return;
    }
    const QDateTime now = clock_.now();
    QDateTime due = q.entries.front().nextAttempt;
    for (const PushEntry& e : std::as_const(q.entries))
        due = std::min(due, e.nextAttempt);
    if (due <= now) {
        q.tryQueued = true;
        const QString name = q.rule.name;
        QMetaObject::invokeMethod(this, [this, name] { tryNext(name); }, Qt::QueuedConnection);
        return;
    }
    q.wakeUp.start(std::min(std::chrono::milliseconds(now.msecsTo(due)), options_.wakeUpEvery));
}

void PushForwarder::tryNext(const QString& rule) {
    const auto it = queues_.find(rule);
    if (it == queues_.end() || stopped_)
        return;
    Queue& q = *it->second;
    q.tryQueued = false;
    if (!q.currentId.isEmpty() || !q.target || q.entries.isEmpty())
        return;
    // In arrival order; an entry that waits for its retry lets the later ones go in their turn.
    const QDateTime now = clock_.now();
    for (PushEntry& e : q.entries)
        if (e.nextAttempt <= now) {
            q.currentId = e.id;
            q.handedOver = false;
            // Marked on disk before the attempt begins: the transport hands the page over on its own
            // (a request written, a command started) and says so only afterwards, so a program
            // killed in between would not know the peer may have it. An entry written marked when it
            // was queued needs no second write.
            if (!e.handedOverAt.isValid() || !e.attempts.isEmpty()) {
                e.handedOverAt = now;
                store(e);
            }
            q.target->attempt(e.page);
            return;
        }
    scheduleNext(q);
}

void PushForwarder::handedOver(const QString& rule, QString id) {
    const auto it = queues_.find(rule);
    if (it != queues_.end() && it->second->currentId == id)
        it->second->handedOver = true;
}

void PushForwarder::keepInFailed(const PushEntry& entry, const QString& why) {
    log(entry, why);
    QString error;
    if (!outbox_.moveToFailed(entry, &error))
        cannotWrite(outbox_.failedFolder(), error);
    failed_.append({entry.rule, entry.page.key});
}

void PushForwarder::attemptEnded(const QString& rule, QString id, const PushOutcome& outcome) {
    const auto qi = queues_.find(rule);
    if (qi == queues_.end())
        return;
    Queue& q = *qi->second;
    q.currentId.clear();
    const auto it = std::find_if(q.entries.begin(), q.entries.end(), [&](const PushEntry& e) { return e.id == id; });
    if (it != q.entries.end()) {
        PushEntry& e = *it;
        const QDateTime now = clock_.now();
        e.attempts.append({now, outcome.detail});
        // The request went out whole and no answer came: the peer may have the page all the same.
        const bool mayHaveIt = q.handedOver && outcome.kind != PushOutcome::Kind::Delivered;
        q.handedOver = false;
        e.handedOverAt = QDateTime();
        bool leaves = true;
        switch (outcome.kind) {
        case PushOutcome::Kind::Delivered:
            log(e, outcome.detail + QStringLiteral(" -> delivered"));
            outbox_.remove(e);
            break;
        case PushOutcome::Kind::Refused:
            keepInFailed(e, outcome.detail + QStringLiteral(" -> refused for good, kept in failed/"));
            break;
        case PushOutcome::Kind::Retry: {
            // A Retry-After moves the next try later, never earlier.
            const std::optional<QDateTime> nextTry = retryschedule::nextTry(
                e.created, now, static_cast<int>(e.attempts.size()), options_.retryHours, outcome.notBefore);
            if (!nextTry) {
                keepInFailed(e, outcome.detail + QStringLiteral(" -> tried for %1 hours: given up, kept in failed/")
                                                     .arg(options_.retryHours));
                break;
            }
            const QDateTime next = *nextTry;
            e.nextAttempt = next;
            log(e, outcome.detail + QStringLiteral(" -> next attempt at ") + next.toString(Qt::ISODate) +
                       (mayHaveIt ? QStringLiteral(", after the page was handed over: it may arrive twice") : QString()));
            store(e);
            leaves = false;
            break;
        }
        }
        if (leaves) {
            q.entries.erase(it);
            emit waitingChanged(waitingCount());
        }
    }
    scheduleNext(q);
}
