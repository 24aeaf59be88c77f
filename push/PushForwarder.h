#pragma once

#include "outbox/ForwardLedger.h"
#include "outbox/DeliveryLog.h"
#include "mail/MessageForwarder.h"
#include "push/CommandDelivery.h"
#include "push/ForwardRules.h"
#include "push/PushEntry.h"
#include "push/PushTarget.h"
#include "outbox/DeliveryQueue.h"

#include <QObject>

#include <chrono>
#include <map>
#include <memory>

class Clock;
class Notices;
class SecretStore;

// Forwards pages by the rules of forward.json to their webhooks, brokers and commands, exactly
// once whatever happens to the peer, the network or the program, as mail is: each rule's delivery of
// a page is an entry in the outbox written before its first attempt, tried again after 1, 2, 5, 10
// and 30 minutes, then every 30 minutes, for "MailRetryHours" hours (no sooner than a Retry-After),
// and removed when the peer has taken it; refused for good, it goes to failed/. A ledger per rule
// keeps a page from being queued twice by the same rule after a restart. Each rule's deliveries go
// one at a time in arrival order; different rules go side by side. mail.log gets one line per
// attempt with the rule's name. With no rules file nothing happens here.
class PushForwarder final : public QObject, public MessageForwarder {
    Q_OBJECT
public:
    struct Options {
        QString rulesFile;    // forward.json
        QString outboxFolder; // the mail's outbox folder: entries, failed/, ledgers, mail.log
        QString station;      // "StationName"
        qint64 retryHours = 48;
        // How often waiting entries are looked at when nothing else wakes them.
        std::chrono::milliseconds wakeUpEvery = std::chrono::seconds(15);
    };

    PushForwarder(Options options, const Clock& clock, SecretStore& secrets, Notices& notices,
                  QObject* parent = nullptr);
    ~PushForwarder() override;

    // Reads forward.json again: a file that does not parse is refused with its line and reason
    // (in mail.log and returned), and the rules in use stay.
    forwardrules::Loaded reload();
    const QList<ForwardRule>& rules() const { return rules_; }

    void ForwardIfMail(const QString&) override {}
    void forwardNewMessage(const MessageRecord& message) override;
    void cardAtStart(std::span<const MessageRecord> onCard) override;
    void cardExamined(std::span<const MessageRecord> onCard) override;

    // Deliveries waiting in the outbox or under way, of every rule.
    int waitingCount() const { return queue_.waitingCount(); }
    // Nothing is being delivered or written and nothing is due now.
    bool idle() const { return queue_.idle(); }
    // The program ends: the attempts under way are dropped (their entries stay for the next start).
    void stop();

    void setStation(const QString& station) { options_.station = station; }

    static QString ledgerFileOf(const QString& ruleName);

signals:
    void waitingChanged(int count);

private:
    struct Rule;
    void applyRules(const QList<ForwardRule>& rules);
    void readSecret(Rule& r);
    void examine(Rule& r, std::span<const MessageRecord> onCard);
    void enqueue(Rule& r, const MessageRecord& message, const CardMessageKey& key);
    bool known(const Rule& r, const CardMessageKey& key) const;

    Options options_;
    const Clock& clock_;
    SecretStore& secrets_;
    Notices& notices_;
    DeliveryLog log_;
    CommandTurns commandTurns_;
    // Before the rules: their targets and ledgers go first, then the queue writes what it posted.
    DeliveryQueue queue_;
    QList<ForwardRule> rules_;
    std::map<QString, std::unique_ptr<Rule>> byName_;
    quint64 generation_ = 0; // tells a keyring answer for rules read since
};
