#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

// The window thread's responsiveness: a timer on it is asked to tick every 2 ms, and every gap
// between two ticks is kept. A gap much longer than 2 ms is a time the window could not answer.
class PingMeter final : public QObject {
public:
    static constexpr int kIntervalMs = 2;

    PingMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            gaps_.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
            clock_.restart();
        });
    }
    void start() {
        clock_.start();
        timer_.start();
    }
    void stop() {
        timer_.stop();
        gaps_.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    }
    // The gaps in milliseconds, in the order they were measured.
    const std::vector<double>& gaps() const { return gaps_; }
    void clear() { gaps_.clear(); }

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
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<double> gaps_;
};
