#include "push/PushForwarder.h"

#include "mail/MailForwarder.h"
#include "platform/Clock.h"
#include "platform/Notices.h"
#include "platform/SecretStore.h"
#include "push/PushTargets.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>

namespace {

const QString kCannotWrite = QStringLiteral("転送待ちのページを保存できないため、転送せずに待っています: ");

// A rule's target as the outbox's: the page from the entry's payload, the answer as the queue's.
class RuleTarget final : public DeliveryTarget {
public:
    RuleTarget(QString rule, std::unique_ptr<PushTarget> target) : rule_(std::move(rule)), target_(std::move(target)) {
        connect(target_.get(), &PushTarget::handedOver, this, &DeliveryTarget::handedOver);
        connect(target_.get(), &PushTarget::finished, this, [this](const PushOutcome& o) {
            DeliveryOutcome outcome;
            outcome.detail = o.detail;
            outcome.notBefore = o.notBefore;
            switch (o.kind) {
            case PushOutcome::Kind::Delivered:
                outcome.kind = DeliveryOutcome::Kind::Delivered;
                break;
            case PushOutcome::Kind::Refused:
                outcome.kind = DeliveryOutcome::Kind::Refused;
                break;
            case PushOutcome::Kind::Retry:
                outcome.kind = DeliveryOutcome::Kind::Retry;
                break;
            }
            emit finished(outcome);
        });
    }

    QString name() const override { return rule_; }
    void attempt(const OutboxEntry& entry, bool, HandOverMark) override { target_->attempt(pushoutbox::pageOf(entry)); }
    void abort() override { target_->abort(); }

private:
    QString rule_;
    std::unique_ptr<PushTarget> target_;
};

DeliveryQueue::Options queueOptions(const PushForwarder::Options& options) {
    DeliveryQueue::Options o;
    o.folder = options.outboxFolder;
    o.format = pushoutbox::format();
    o.retryHours = options.retryHours;
    o.wakeUpEvery = options.wakeUpEvery;
    o.cannotWriteBox = kCannotWrite;
    o.cannotWriteLog = QStringLiteral(": no page is forwarded until it can be written");
    return o;
}

} // namespace

QString PushForwarder::ledgerFileOf(const QString& ruleName) {
    // A rule's name may hold any character: the file is named by its hash.
    return QStringLiteral("examined-rule-") +
           QString::fromLatin1(QCryptographicHash::hash(ruleName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16)) +
           QStringLiteral(".json");
}

struct PushForwarder::Rule {
    ForwardRule rule;
    std::unique_ptr<ForwardLedger> ledger;
    bool ledgerKnown = false;
    std::unique_ptr<RuleTarget> target; // none until the keyring has answered
};

PushForwarder::PushForwarder(Options options, const Clock& clock, SecretStore& secrets, Notices& notices,
                             QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(clock), secrets_(secrets), notices_(notices),
      log_(QDir(options_.outboxFolder).filePath(MailForwarder::kLogFileName), clock),
      queue_(queueOptions(options_), clock, log_, notices) {
    connect(&queue_, &DeliveryQueue::waitingChanged, this, &PushForwarder::waitingChanged);
    // Entries whose rule is not (or not yet) in forward.json wait, counted, until a rule of that
    // name comes.
    queue_.load();
    reload();
}

PushForwarder::~PushForwarder() {
    stop();
    for (auto& [name, r] : byName_) {
        queue_.removeTarget(name);
        queue_.dropLedger(*r->ledger);
    }
}

void PushForwarder::stop() {
    queue_.stop();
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
    // The rules' targets go (an attempt under way was handed over, perhaps: its entry stays marked
    // as such until its next attempt); their entries wait in the queue for the rule of their name.
    for (auto& [name, r] : byName_) {
        queue_.removeTarget(name);
        queue_.dropLedger(*r->ledger);
    }
    byName_.clear();
    ++generation_;
    rules_ = rules;
    for (const ForwardRule& rule : rules) {
        auto r = std::make_unique<Rule>();
        r->rule = rule;
        r->ledger = std::make_unique<ForwardLedger>(QDir(options_.outboxFolder).filePath(ledgerFileOf(rule.name)));
        const ForwardLedger::Status status = r->ledger->load();
        r->ledgerKnown = status == ForwardLedger::Status::Read;
        if (status == ForwardLedger::Status::Damaged)
            log_.write(QStringLiteral("the ledger of rule %1 is damaged: no message on the card now is taken for new")
                           .arg(rule.name));
        // Written on the file writer from the first reading on, before the keyring has answered.
        queue_.takeLedger(*r->ledger);
        byName_[rule.name] = std::move(r);
    }
    for (auto& [name, r] : byName_)
        readSecret(*r);
    emit waitingChanged(waitingCount());
}

void PushForwarder::readSecret(Rule& r) {
    const QString name = r.rule.name;
    const quint64 generation = generation_;
    // Until the keyring answers, the rule's deliveries wait: a token that exists is not left out.
    secrets_.readSecret(r.rule.secretKey(), [this, name, generation](SecretStore::Status status, const QString& secret) {
        const auto it = byName_.find(name);
        if (generation != generation_ || it == byName_.end())
            return;
        Rule& rule = *it->second;
        // A URL that cannot go without its secret holds the rule's deliveries: kept and counted,
        // neither tried nor failed, until the rules are read again (the editor's save, a restart).
        if (const QString held = heldWithoutSecret(rule.rule, status, secret); !held.isEmpty()) {
            log_.write(held);
            return;
        }
        queue_.removeTarget(name);
        rule.target = std::make_unique<RuleTarget>(
            name, makePushTarget(rule.rule, status == SecretStore::Status::Ok ? secret : QString(), clock_,
                                 commandTurns_));
        queue_.addTarget(*rule.target, rule.ledger.get());
    });
}

bool PushForwarder::known(const Rule& r, const CardMessageKey& key) const {
    return r.ledger->knows(key) || queue_.has(r.rule.name, key);
}

void PushForwarder::forwardNewMessage(const MessageRecord& message) {
    const CardMessageKey key = CardMessageKey::of(message);
    for (auto& [name, r] : byName_)
        if (!known(*r, key))
            enqueue(*r, message, key);
}

void PushForwarder::cardAtStart(std::span<const MessageRecord> onCard) {
    cardExamined(onCard);
}

void PushForwarder::cardExamined(std::span<const MessageRecord> onCard) {
    for (auto& [name, r] : byName_)
        examine(*r, onCard);
}

void PushForwarder::examine(Rule& r, std::span<const MessageRecord> onCard) {
    // As for mail: a page the rule's ledger does not know is new; at the rule's first reading (a new
    // rule, the very first start) and over a damaged ledger, what is on the card is old.
    QList<CardMessageKey> keys;
    keys.reserve(static_cast<qsizetype>(onCard.size()));
    for (const MessageRecord& m : onCard) {
        keys.append(CardMessageKey::of(m));
        if (r.ledgerKnown && !known(r, keys.constLast()))
            enqueue(r, m, keys.constLast());
    }
    r.ledgerKnown = true;
    // Not a page whose entry is only in memory: a program killed before the entry reaches the disk
    // forwards it at its next start. (The queue enters it once the entry is on disk.) The file is
    // written on the writer; a failure reaches the queue through the ledger's report.
    keys.removeIf([&](const CardMessageKey& k) { return queue_.inMemoryOnly(r.rule.name, k); });
    r.ledger->record(keys, nullptr);
}

void PushForwarder::enqueue(Rule& r, const MessageRecord& message, const CardMessageKey& key) {
    if (!r.rule.filter.matches(message))
        return;
    OutboxEntry e;
    e.id = queue_.nextId();
    e.target = r.rule.name;
    e.key = key;
    e.waitsForLedger = true;
    e.created = clock_.now();
    e.nextAttempt = e.created;
    PageFields page = PageFields::of(message, options_.station);
    page.key = key;
    e.payload.insert(QStringLiteral("page"), page.toJson());
    // Written on the writer; tried once the writer reports it (and its page in the ledger) on disk.
    queue_.enqueue(std::move(e));
}
