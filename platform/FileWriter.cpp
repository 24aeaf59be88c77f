/*
 * Runs posted jobs on one background thread and hands their reports back to the application's
 * thread. post() wraps a job together with the delivery of its report and queues it under the
 * mutex; run() takes one at a time and runs it unlocked, so posting does not wait on the disk.
 * drain() waits until the queue is empty and nothing runs, so a job must not call it: it would
 * wait for itself.
 */
#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QMetaObject>

// thread_ is declared last, so the mutex, the conditions and the flags exist before run() uses
// them.
FileWriter::FileWriter() : thread_([this] { run(); }) {
}

FileWriter::~FileWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FileWriter::post(std::weak_ptr<void> alive, Job job) {
    auto run = [alive = std::move(alive), job = std::move(job)]() mutable {
        Report report = job();
        QCoreApplication* app = QCoreApplication::instance();
        if (!report || app == nullptr)
            return;
        // The report runs where its poster lives; the poster is checked there, so it cannot go
        // between the check and the report.
        QMetaObject::invokeMethod(
            app,
            [alive = std::move(alive), report = std::move(report)] {
                if (!alive.expired())
                    report();
            },
            Qt::QueuedConnection);
    };
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(run));
    }
    wake_.notify_one();
}

void FileWriter::drain() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void FileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the removal, so drain() never finds the queue empty while
        // this job still runs.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        done_.notify_all();
    }
}

FileWriter& FileWriter::shared() {
    static FileWriter writer;
    return writer;
}
