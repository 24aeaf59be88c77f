#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Where a thread's time went, as the kernel counts it: its own processor time
// (CLOCK_THREAD_CPUTIME_ID), the time it was ready to run but waited for a core (the run queue's
// wait of /proc/thread-self/schedstat) and its voluntary and involuntary context switches
// (getrusage RUSAGE_THREAD). Between two readings on the same thread, wall time less the first two
// is the time it slept: in a blocking call (an X server's answer, a lock, a disk) or idle in the
// event loop, and, on a virtual machine, time the host gave the thread's processor to someone else.
struct ThreadTimes {
    int64_t wallNs = 0; // CLOCK_MONOTONIC
    int64_t cpuNs = 0;
    int64_t waitNs = 0;
    long voluntary = 0;
    long involuntary = 0;
    int cpu = -1; // the processor it ran on when read

    static int64_t monotonicNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    static int64_t threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
};

// Reads ThreadTimes of the thread that made it (the schedstat file is opened once, on that thread).
class ThreadTimesReader {
public:
    ThreadTimesReader() : schedstat_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadTimesReader() {
        if (schedstat_ >= 0)
            ::close(schedstat_);
    }
    ThreadTimesReader(const ThreadTimesReader&) = delete;
    ThreadTimesReader& operator=(const ThreadTimesReader&) = delete;

    ThreadTimes read() const {
        ThreadTimes t;
        t.wallNs = ThreadTimes::monotonicNs();
        t.cpu = sched_getcpu();
        t.cpuNs = ThreadTimes::threadCpuNs();
        t.waitNs = waitNs(schedstat_);
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) == 0) {
            t.voluntary = usage.ru_nvcsw;
            t.involuntary = usage.ru_nivcsw;
        }
        return t;
    }

    // The second of schedstat's three numbers: nanoseconds spent ready on a run queue.
    static int64_t waitNs(int fd) {
        if (fd < 0)
            return 0;
        char text[96];
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n <= 0)
            return 0;
        text[n] = 0;
        long long run = 0;
        long long wait = 0;
        return std::sscanf(text, "%lld %lld", &run, &wait) == 2 ? wait : 0;
    }

private:
    int schedstat_;
};

// Every thread of this process: its name and its processor and run-queue times so far.
struct ProcessThread {
    std::string name;
    double cpuMs = 0;
    double waitMs = 0;
};
inline std::vector<ProcessThread> processThreads() {
    std::vector<ProcessThread> threads;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return threads;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        ProcessThread t;
        if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
            char name[64] = {};
            if (std::fgets(name, sizeof name, f)) {
                t.name = name;
                while (!t.name.empty() && t.name.back() == '\n')
                    t.name.pop_back();
            }
            std::fclose(f);
        }
        if (FILE* f = std::fopen((base + "/schedstat").c_str(), "r")) {
            long long run = 0;
            long long wait = 0;
            if (std::fscanf(f, "%lld %lld", &run, &wait) == 2) {
                t.cpuMs = static_cast<double>(run) / 1e6;
                t.waitMs = static_cast<double>(wait) / 1e6;
            }
            std::fclose(f);
        }
        threads.push_back(std::move(t));
    }
    ::closedir(dir);
    return threads;
}

// The machine's processor time so far, summed over its processors, in the kernel's ticks: all of
// it, and the part the host of a virtual machine took away (steal).
struct MachineTicks {
    unsigned long long total = 0;
    unsigned long long steal = 0;
    static MachineTicks now() {
        MachineTicks m;
        if (FILE* f = std::fopen("/proc/stat", "r")) {
            unsigned long long v[10] = {};
            if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]) >= 8) {
                for (int i = 0; i < 8; ++i)
                    m.total += v[i];
                m.steal = v[7];
            }
            std::fclose(f);
        }
        return m;
    }
};

// The host's steal of each processor of a virtual machine over time: a thread of its own reads
// /proc/stat every 5 ms (the kernel counts steal in ticks of 10 ms, so a figure is good to a tick).
// A thread that slept far past its timer on a processor the host held meanwhile was held off by the
// host, not by this machine's scheduler.
class StealSampler {
public:
    void start() {
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                Sample s;
                s.wallNs = ThreadTimes::monotonicNs();
                s.steal = readSteal();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    samples_.push_back(std::move(s));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    ~StealSampler() { stop(); }
    // The steal of processor `cpu` between two moments, in ms (whole ticks).
    double stealMs(int cpu, int64_t fromNs, int64_t toNs) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const Sample* before = nullptr;
        const Sample* after = nullptr;
        for (const Sample& s : samples_) {
            if (s.wallNs <= fromNs)
                before = &s;
            if (s.wallNs >= toNs) {
                after = &s;
                break;
            }
        }
        if (!before || !after || cpu < 0 || static_cast<size_t>(cpu) >= before->steal.size() ||
            static_cast<size_t>(cpu) >= after->steal.size())
            return 0;
        const long ticks = sysconf(_SC_CLK_TCK);
        return static_cast<double>(after->steal[static_cast<size_t>(cpu)] - before->steal[static_cast<size_t>(cpu)]) *
               1000.0 / static_cast<double>(ticks > 0 ? ticks : 100);
    }

private:
    struct Sample {
        int64_t wallNs = 0;
        std::vector<unsigned long long> steal; // by processor
    };
    static std::vector<unsigned long long> readSteal() {
        std::vector<unsigned long long> steal;
        FILE* f = std::fopen("/proc/stat", "r");
        if (!f)
            return steal;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "cpu", 3) != 0)
                break;
            if (line[3] == ' ')
                continue; // the machine's total
            unsigned cpu = 0;
            unsigned long long v[8] = {};
            if (std::sscanf(line, "cpu%u %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7]) == 9) {
                if (steal.size() <= cpu)
                    steal.resize(cpu + 1);
                steal[cpu] = v[7];
            }
        }
        std::fclose(f);
        return steal;
    }

    std::atomic<bool> running_ = false;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Sample> samples_;
};
