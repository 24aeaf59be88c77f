#pragma once

#include "push/PageFields.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// What came of one attempt to deliver a page to a rule's target.
struct PushOutcome {
    enum class Kind {
        Delivered,
        Retry,   // for the moment: tried again on the retry schedule
        Refused, // for good: kept in failed/
    };
    Kind kind = Kind::Retry;
    QString detail;      // the peer's answer or what went wrong, for the log and the editor's test
    QDateTime notBefore; // Retry only: no sooner than this (invalid: the schedule decides)
};

// One rule's target: a webhook, a broker, a command. One attempt at a time; each attempt ends in
// exactly one finished(), on this object's thread, from its event loop.
class PushTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void attempt(const PageFields& page) = 0;
    // The program ends: the attempt under way is dropped and no finished() follows.
    virtual void abort() = 0;

signals:
    // The page is with the peer whole (the request sent, the command started) and no answer has
    // come yet: lost from here on, the delivery may arrive twice.
    void handedOver();
    void finished(const PushOutcome& outcome);
};
