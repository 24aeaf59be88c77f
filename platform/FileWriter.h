#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The thread that does the program's fsync'd file writes, so that the window never waits on the
// disk. Jobs run one at a time in the order they were posted, so the writes to one file land in the
// order they were asked for. A job returns its report, which runs on the window thread through the
// event loop; a job whose poster has gone meanwhile still writes, but its report is dropped.
class FileWriter final {
public:
    using Report = std::function<void()>;
    using Job = std::function<Report()>;

    FileWriter();
    // Writes what was posted, then ends the thread.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Runs `job` on the writer's thread; its report then runs on the thread of the application
    // object, unless `alive` has expired by then.
    void post(std::weak_ptr<void> alive, Job job);
    // Waits until every job posted before has run (not their reports).
    void drain();

    // The one writer the program's files go through.
    static FileWriter& shared();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
