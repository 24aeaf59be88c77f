#pragma once

#include "outbox/OutboxEntry.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// What came of one attempt to deliver an entry.
struct DeliveryOutcome {
    enum class Kind {
        Delivered, // the peer has it: the entry leaves the outbox
        Retry,     // for the moment: tried again on the retry schedule
        Refused,   // for good: kept in failed/ with the detail
        Hold,      // counted as an attempt but not retried on the schedule: it waits until the target
                   // says it is ready again (a login the server refused waits for another password)
    };
    Kind kind = Kind::Retry;
    QString detail;      // the peer's answer or what went wrong: for the log and failed/
    QDateTime notBefore; // Retry only: no sooner than this (invalid: the schedule decides)
    QString waitsFor;    // Hold only: what it waits for, for the log ("login refused: waits for ...")
};

// One way out for the outbox's entries (the mail server, a rule's webhook, broker or command). The
// queue gives it one entry at a time; each attempt ends in exactly one finished(), on this object's
// thread, from the event loop (never from inside attempt()).
class DeliveryTarget : public QObject {
    Q_OBJECT
public:
    // Writes the mark "handed over" of the attempt's entry to disk and tells `written` whether it
    // is there; on false the request must not be handed over (the attempt then ends without
    // sending: it is not counted). Given only to targets that ask for it (marksItself()).
    using HandOverMark = std::function<void(std::function<void(bool written)> written)>;

    using QObject::QObject;

    // For the log: the rule's name; the name entries are filed under.
    virtual QString name() const = 0;
    // Whether the target can deliver now (a login that waits for its password cannot); the queue
    // looks again when the target says readyAgain(), and now and then.
    virtual bool ready() { return true; }
    // True: the target writes the hand-over mark itself through the callback, at the moment the
    // request goes out (the mail's text after DATA). False: the queue writes it before each attempt
    // begins, for transports that hand the request over on their own and say so only afterwards.
    virtual bool marksItself() const { return false; }
    // `firstFailureShown`: an earlier failure of this entry has been reported to the user already.
    virtual void attempt(const OutboxEntry& entry, bool firstFailureShown, HandOverMark mark) = 0;
    // The program ends or the target goes: the attempt under way is dropped, no finished() follows.
    virtual void abort() = 0;

signals:
    // The request is with the peer whole and no answer has come yet: lost from here on, the
    // delivery may arrive twice.
    void handedOver();
    void finished(const DeliveryOutcome& outcome);
    void readyAgain();
};
