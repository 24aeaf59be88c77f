#pragma once

#include "push/ForwardRule.h"
#include "push/PushTarget.h"

#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>

// The program's one turn for running a command: at most one rule's command runs at any time, the
// others wait for their turn in the order they asked.
class CommandTurns final {
public:
    // `go` runs when the turn is the asker's (at once when nothing runs); until release().
    void ask(QObject* asker, std::function<void()> go);
    void release(QObject* asker);
    // Drops the asker's place in the line, and its turn if it has it.
    void leave(QObject* asker);

private:
    struct Waiting {
        QPointer<QObject> asker;
        std::function<void()> go;
    };
    void next();
    QObject* running_ = nullptr;
    QList<Waiting> waiting_;
};

// A command rule's target: the program started without a shell with the argument templates
// filled, the page's fields in its environment as VORLIX_STATION, VORLIX_NUMBER, ..., no standard
// input. Exit 0 is delivered; another exit, a crash, a program that cannot start or runs past the
// time limit (then killed) is tried again.
class CommandDelivery final : public PushTarget {
    Q_OBJECT
public:
    CommandDelivery(CommandTarget target, CommandTurns& turns, QObject* parent = nullptr);
    ~CommandDelivery() override;

    void attempt(const PageFields& page) override;
    void abort() override;

    static QStringList argumentsFor(const CommandTarget& target, const PageFields& page);

private:
    void run(const PageFields& page);
    void end(PushOutcome outcome);

    CommandTarget target_;
    CommandTurns& turns_;
    std::unique_ptr<QProcess> process_;
    QTimer limit_;
    QByteArray output_;
    bool timedOut_ = false;
};
