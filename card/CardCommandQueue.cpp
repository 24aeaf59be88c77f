/*
 * Passes card work from the window thread to a CardWorker on a thread of its own and brings each
 * end back to its caller. A request files its callback in waiting_ under a new ticket and posts a
 * job carrying that ticket; the worker's queued signal returns it to onFinished, which runs the
 * callback. The map, the counters and the held jobs belong to the window thread and have no lock,
 * so requests must come from there. The handoff calls mark each crossing between the threads.
 */
#include "card/CardCommandQueue.h"

#include "card/CardWorker.h"

#include <QCoreApplication>
#include <QEvent>

// The worker gets no parent, because Qt does not move an object with a parent to another thread.
// Both connections are made before the thread starts.
CardCommandQueue::CardCommandQueue(CardConnection& card, QObject* parent)
    : QObject(parent), worker_(new CardWorker(card)) {
    thread_.setObjectName(QStringLiteral("card"));
    worker_->moveToThread(&thread_);
    connect(worker_, &CardWorker::finished, this, &CardCommandQueue::onFinished, Qt::QueuedConnection);
    // Emitted by the card's thread itself once its event loop has ended.
    connect(
        &thread_, &QThread::finished, worker_, [w = worker_] { w->handoff.cardStopped(); },
        Qt::DirectConnection);
    thread_.start();
}

// The thread must have stopped before the worker is deleted, or a job could still be running on
// it.
CardCommandQueue::~CardCommandQueue() {
    finish();
    delete worker_;
}

quint64 CardCommandQueue::ask(ReadingDone done) {
    const quint64 ticket = nextTicket_++;
    waiting_.emplace(ticket, std::move(done));
    return ticket;
}

// The wrapper is never empty itself, so a missing `done` is caught inside it.
quint64 CardCommandQueue::askCommand(Done done) {
    return ask([done = std::move(done)](QByteArrayView) {
        if (done)
            done();
    });
}

void CardCommandQueue::setAttributes(qint32 number, quint8 protectFlag, quint8 readFlag, Done done) {
    if (finished_)
        return;
    const quint64 ticket = askCommand(std::move(done));
    post([w = worker_, ticket, number, protectFlag, readFlag] {
        w->setAttributes(ticket, number, protectFlag, readFlag);
    });
}

void CardCommandQueue::deleteMessage(qint32 number, Done done) {
    if (finished_)
        return;
    const quint64 ticket = askCommand(std::move(done));
    post([w = worker_, ticket, number] { w->deleteMessage(ticket, number); });
}

void CardCommandQueue::refreshFile(Done done) {
    if (finished_)
        return;
    const quint64 ticket = askCommand(std::move(done));
    post([w = worker_, ticket] { w->refreshFile(ticket); });
}

void CardCommandQueue::readFile(const QString& path, qint64 maxBytes, ReadingDone done) {
    if (finished_)
        return;
    const quint64 ticket = ask(std::move(done));
    post([w = worker_, ticket, path, maxBytes] { w->readFile(ticket, path, maxBytes); });
}

void CardCommandQueue::post(std::function<void()> job) {
    // A held job is not counted in pending_; it comes through here again at release() and is
    // counted then.
    if (holding_) {
        held_.push_back(std::move(job));
        return;
    }
    ++pending_;
    QMetaObject::invokeMethod(worker_, std::move(job), Qt::QueuedConnection);
    worker_->handoff.jobPosted();
}

void CardCommandQueue::hold() { holding_ = true; }

void CardCommandQueue::release() {
    // Cleared first, since post() would otherwise put every job straight back into held_.
    holding_ = false;
    std::vector<std::function<void()>> jobs;
    jobs.swap(held_);
    for (auto& job : jobs)
        post(std::move(job));
}

bool CardCommandQueue::event(QEvent* event) {
    // The only calls queued to this object are the card's results.
    const bool result = QueueHandoff::isQueuedCall(event);
    if (result)
        worker_->handoff.resultDelivered();
    const bool handled = QObject::event(event);
    if (result)
        worker_->handoff.windowLetGo();
    return handled;
}

void CardCommandQueue::onFinished(quint64 ticket, const QByteArray& file, qint64 size) {
    const auto it = waiting_.find(ticket);
    if (it == waiting_.end())
        return;
    // The callback is taken out and the count lowered before it runs, so it may ask for further
    // work itself. Its view points into `file` and ends with the call; `size` can be smaller than
    // the buffer, as when 600 bytes are read into one of 1000.
    ReadingDone done = std::move(it->second);
    waiting_.erase(it);
    --pending_;
    if (done)
        done(QByteArrayView(file.constData(), size));
    emit sequenceEnded();
}

void CardCommandQueue::finish() {
    if (finished_)
        return;
    // Held jobs have to be posted ahead of the quit below, or they would never run.
    release();
    finished_ = true;
    // Takes effect at once, not in queue order, so readings already waiting in the queue are
    // skipped.
    worker_->close();
    // Posted behind every sequence already asked for, so those run first.
    QMetaObject::invokeMethod(worker_, [t = &thread_] { t->quit(); }, Qt::QueuedConnection);
    worker_->handoff.jobPosted();
    // Without the application object (a queue that outlives it) no posted job runs any more.
    if (!QCoreApplication::instance())
        thread_.quit();
    thread_.wait();
    worker_->handoff.windowSawStop();
    // Results still queued to this object find no ticket in onFinished and are dropped.
    waiting_.clear();
    pending_ = 0;
}
