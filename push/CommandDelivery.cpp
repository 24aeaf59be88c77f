/*
 * Runs a rule's program for one page and reports how it went, while CommandTurns lets one command
 * run at a time. attempt() asks for a turn, the turn queues run(), and the process's signals lead
 * to end(), which gives the turn back and emits finished(). abort() is the other way out: it kills
 * the process and leaves the line without emitting finished(). The turns are held by reference, so
 * they must outlive the deliveries.
 */
#include "push/CommandDelivery.h"

#include "push/PushTemplate.h"

#include <QProcessEnvironment>

namespace {
// What the log keeps of the command's output.
constexpr qsizetype kKeptOutput = 512;
} // namespace

void CommandTurns::ask(QObject* asker, std::function<void()> go) {
    waiting_.append({asker, std::move(go)});
    if (running_ == nullptr)
        next();
}

void CommandTurns::release(QObject* asker) {
    // A release from an asker that does not hold the turn must not end another's.
    if (running_ != asker)
        return;
    running_ = nullptr;
    next();
}

void CommandTurns::leave(QObject* asker) {
    waiting_.removeIf([asker](const Waiting& w) { return w.asker == asker; });
    release(asker);
}

void CommandTurns::next() {
    while (running_ == nullptr && !waiting_.isEmpty()) {
        Waiting w = waiting_.takeFirst();
        // The asker was destroyed while it waited; its function may refer to it and is dropped.
        if (w.asker.isNull())
            continue;
        running_ = w.asker;
        w.go();
    }
}

CommandDelivery::CommandDelivery(CommandTarget target, CommandTurns& turns, QObject* parent)
    : PushTarget(parent), target_(std::move(target)), turns_(turns) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] {
        // Only the mark and the kill happen here; the result is reported when the process's
        // finished() arrives.
        timedOut_ = true;
        if (process_)
            process_->kill();
    });
}

CommandDelivery::~CommandDelivery() {
    abort();
}

QStringList CommandDelivery::argumentsFor(const CommandTarget& target, const PageFields& page) {
    QStringList args;
    args.reserve(target.args.size());
    for (const QString& a : target.args)
        args.append(pushtemplate::fill(a, page, pushtemplate::Escape::None));
    return args;
}

void CommandDelivery::attempt(const PageFields& page) {
    // Started from the event loop in every case, so finished() never comes inside this call.
    turns_.ask(this, [this, page] { QMetaObject::invokeMethod(this, [this, page] { run(page); }, Qt::QueuedConnection); });
}

void CommandDelivery::run(const PageFields& page) {
    output_.clear();
    timedOut_ = false;
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the first '=' splits, so "A=b=c" sets A to "b=c".
    for (const QString& entry : page.environment())
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    connect(process_.get(), &QProcess::readyRead, this, [this] {
        // Bytes beyond the limit are still read and then dropped, so they do not pile up in the
        // process's buffer.
        const QByteArray bytes = process_->readAll();
        if (output_.size() < kKeptOutput)
            output_ += bytes.left(kKeptOutput - output_.size());
    });
    connect(process_.get(), &QProcess::started, this, [this] {
        limit_.start(std::chrono::seconds(target_.timeoutSeconds));
        emit handedOver();
    });
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash also brings finished(), which reports it; a program that did not start brings
        // none.
        if (error == QProcess::FailedToStart)
            end({PushOutcome::Kind::Retry, QStringLiteral("cannot start %1: %2").arg(target_.program, process_->errorString()), {}});
    });
    connect(process_.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString output = QString::fromLocal8Bit(output_).simplified().left(200);
        const QString tail = output.isEmpty() ? QString() : QStringLiteral(": ") + output;
        // Tested first, because a killed process also ends with CrashExit.
        if (timedOut_)
            end({PushOutcome::Kind::Retry,
                 QStringLiteral("still running after %1 s: killed").arg(target_.timeoutSeconds) + tail, {}});
        else if (status == QProcess::CrashExit)
            end({PushOutcome::Kind::Retry, QStringLiteral("the command crashed") + tail, {}});
        else
            end({code == 0 ? PushOutcome::Kind::Delivered : PushOutcome::Kind::Retry,
                 QStringLiteral("exit %1").arg(code) + tail, {}});
    });
    // The program and each argument as they are: no shell reads them.
    process_->start(target_.program, argumentsFor(target_, page));
}

void CommandDelivery::end(PushOutcome outcome) {
    limit_.stop();
    if (process_) {
        process_->disconnect(this);
        // The process has ended (or never began): the object goes from the event loop, not from
        // inside its own signal.
        process_.release()->deleteLater();
    }
    turns_.release(this);
    // Emitted last: the process and the turn are already given up, so a receiver may ask for a new
    // attempt from here.
    emit finished(outcome);
}

void CommandDelivery::abort() {
    limit_.stop();
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        // Waits at most 1000 ms for the killed process to end before its object is destroyed.
        process_->waitForFinished(1000);
        process_.reset();
    }
    turns_.leave(this);
}
