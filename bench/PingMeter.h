#pragma once

#include "ThreadTimes.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

// The window thread's responsiveness: a timer on it is asked to tick every 2 ms, and every gap
// between two ticks is kept. A gap much longer than 2 ms is a time the window could not answer.
// With each gap the meter keeps where the thread's time went across it (ThreadTimes): its own
// processor time, its wait for a core, its sleep, so that a long gap can be told apart as the
// program's own work or the thread held off a core by others.
class PingMeter final : public QObject {
public:
    static constexpr int kIntervalMs = 2;

    // One gap: when it ended (CLOCK_MONOTONIC) and how its wall time divides.
    struct Gap {
        int64_t endNs = 0;
        double wallMs = 0;
        double cpuMs = 0;  // the window thread's own processor time across the gap
        double waitMs = 0; // ready to run, waiting for a core
        long voluntary = 0;
        long involuntary = 0;
        int cpuBefore = -1; // the processor the thread was on before the gap and after it
        int cpuAfter = -1;
        double asleepMs() const { return std::max(0.0, wallMs - cpuMs - waitMs); }
        double startNs() const { return static_cast<double>(endNs) - wallMs * 1e6; }
    };

    PingMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] { take(); });
    }
    void start() {
        if (!reader_)
            reader_ = std::make_unique<ThreadTimesReader>(); // on the thread that runs the meter
        last_ = reader_->read();
        timer_.start();
    }
    void stop() {
        timer_.stop();
        take();
    }
    // The timer whose events are the meter's.
    const QObject* timer() const { return &timer_; }
    // The gaps in milliseconds, in the order they were measured.
    const std::vector<double>& gaps() const { return gaps_; }
    // The same gaps with their accounts.
    const std::vector<Gap>& accounts() const { return accounts_; }
    void clear() {
        gaps_.clear();
        accounts_.clear();
    }

    // The gap at quantile q (0 to 1) of a set of gaps, and how many were longer than `ms`.
    static double quantile(std::vector<double> gaps, double q) {
        if (gaps.empty())
            return 0;
        std::sort(gaps.begin(), gaps.end());
        const auto at = static_cast<size_t>(q * static_cast<double>(gaps.size() - 1) + 0.5);
        return gaps[std::min(at, gaps.size() - 1)];
    }
    static long longerThan(const std::vector<double>& gaps, double ms) {
        return static_cast<long>(std::count_if(gaps.begin(), gaps.end(), [ms](double g) { return g > ms; }));
    }

private:
    void take() {
        const ThreadTimes now = reader_->read();
        Gap g;
        g.endNs = now.wallNs;
        g.wallMs = static_cast<double>(now.wallNs - last_.wallNs) / 1e6;
        g.cpuMs = static_cast<double>(now.cpuNs - last_.cpuNs) / 1e6;
        g.waitMs = static_cast<double>(now.waitNs - last_.waitNs) / 1e6;
        g.voluntary = now.voluntary - last_.voluntary;
        g.involuntary = now.involuntary - last_.involuntary;
        g.cpuBefore = last_.cpu;
        g.cpuAfter = now.cpu;
        gaps_.push_back(g.wallMs);
        accounts_.push_back(g);
        last_ = now;
    }

    QTimer timer_;
    std::unique_ptr<ThreadTimesReader> reader_;
    ThreadTimes last_;
    std::vector<double> gaps_;
    std::vector<Gap> accounts_;
};
