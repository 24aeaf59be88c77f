// The new-message check on a loaded machine, as the user meets it: the main window over a full card
// with the real pieces a check runs (CheckStation: the mail forwarding with its ledger and outbox,
// the system's sound, the announcement dialog), a page arriving every EVERY seconds (5 by default)
// and a check after each one, for SECONDS seconds (600 by default), while a process spins on every
// core of the machine. It reports
//   - the window thread's own processor time per check (CLOCK_THREAD_CPUTIME_ID from the check's
//     start until the dialog is up), which a busy machine slows but does not add to: the goal is
//     at most 4 ms per check that finds a page;
//   - the window thread's stalls: the gaps of a timer asked to tick every 2 ms over the whole run,
//     their 99th percentile, the longest (goal: at most 16 ms) and how many exceeded 16 ms.
// The card's pages arrive from a thread of their own, as from the card. Run it under X
// (bench/stall_bench.sh does); --no-hog leaves the machine as it is. --no-ping leaves the 2 ms
// ping out: no stalls are measured, and the processor time per check is the check's alone, with no
// share of the ping's to take off.
//
//   check_load_bench [--seconds N] [--every S] [--no-hog] [--no-ping]
#include "CheckStation.h"
#include "PingMeter.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One spinning process per core, each ended with its parent.
std::vector<pid_t> startHogs() {
    std::vector<pid_t> hogs;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            hogs.push_back(pid);
    }
    return hogs;
}

double quantile(std::vector<double> v, double q) {
    return PingMeter::quantile(std::move(v), q);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 600;
    int every = 5;
    bool hog = true;
    bool ping = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--every") && i + 1 < argc)
            every = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-hog"))
            hog = false;
        else if (!std::strcmp(argv[i], "--no-ping"))
            ping = false;
        else {
            std::fprintf(stderr,
                         "usage: check_load_bench [--seconds N] [--every S] [--no-hog] [--no-ping]\n");
            return 2;
        }
    }
    // Before anything starts a thread: the hogs are plain copies of this process.
    const std::vector<pid_t> hogs = hog ? startHogs() : std::vector<pid_t>{};

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CheckStation station;
    PingMeter meter;
    std::vector<double> checkCpu;
    std::vector<double> checkWall;
    int pages = 0;

    // Every `every` seconds a page arrives from a thread of its own; once it is on the card the
    // check runs, and its processor time is taken from its start until the dialog is up.
    QTimer pace;
    pace.setInterval(every * 1000);
    std::future<void> arriving;
    QObject::connect(&pace, &QTimer::timeout, &app, [&] {
        if (arriving.valid() || station.check->running())
            return; // the last page or check is not over: this one waits for the next beat
        const int n = ++pages;
        arriving = std::async(std::launch::async, [&station, n, &app] {
            station.pageArrives(n);
            QMetaObject::invokeMethod(&app, [&] {}, Qt::QueuedConnection); // wakes the window thread
        });
    });
    QTimer poll; // looks at the page's arrival and the check's end
    poll.setInterval(10);
    bool checking = false;
    int announcementsBefore = 0;
    double cpuAtStart = 0;
    QElapsedTimer wall;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!checking && arriving.valid() &&
            arriving.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            arriving.get();
            checking = true;
            announcementsBefore = station.announcements;
            cpuAtStart = threadCpuMs();
            wall.start();
            station.check->CheckNewMessages();
        } else if (checking && !station.check->running() && station.queue.pending() == 0 &&
                   station.announcements > announcementsBefore) {
            checkCpu.push_back(threadCpuMs() - cpuAtStart);
            checkWall.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
            checking = false;
        }
    });
    // (The event loop is left with exit(), not quit(), which would close the windows first.)
    // The ping and the poll cost the window thread a little of their own: measured first, after a
    // second for the start to settle, for two seconds with nothing else to do, and taken off each
    // check's figure by the check's length.
    if (ping)
        meter.start();
    poll.start();
    // First the window's first paint and whatever else the start leaves to the event loop, which
    // the idle share must not count.
    QTimer::singleShot(1000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    const double idleStart = threadCpuMs();
    QElapsedTimer idle;
    idle.start();
    QTimer::singleShot(2000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    const double idlePerMs = (threadCpuMs() - idleStart) / static_cast<double>(idle.elapsed());

    QTimer::singleShot(seconds * 1000, &app, [&] { QCoreApplication::exit(0); });
    pace.start();
    QApplication::exec();
    if (ping)
        meter.stop();
    std::vector<double> checkNet;
    for (size_t i = 0; i < checkCpu.size(); ++i)
        checkNet.push_back(std::max(0.0, checkCpu[i] - idlePerMs * checkWall[i]));

    for (const pid_t pid : hogs)
        kill(pid, SIGKILL);
    for (const pid_t pid : hogs)
        waitpid(pid, nullptr, 0);

    const std::vector<double>& gaps = meter.gaps();
    std::printf("%d s, a page every %d s, %s; %zu checks that found a page\n", seconds, every,
                hog ? "a spinning process on every core" : "no load added", checkCpu.size());
    if (!checkCpu.empty()) {
        std::printf("window thread's processor time per check, less the ping's own (%.1f%% of the thread): "
                    "median %.2f ms, 90th percentile %.2f ms, longest %.2f ms (goal: at most 4 ms)\n",
                    idlePerMs * 100, quantile(checkNet, 0.5), quantile(checkNet, 0.9), quantile(checkNet, 1.0));
        std::printf("the same with the ping's: median %.2f ms; wall time per check: median %.0f ms\n",
                    quantile(checkCpu, 0.5), quantile(checkWall, 0.5));
        std::printf("each check in turn, less the ping's own (ms):");
        for (const double ms : checkNet)
            std::printf(" %.2f", ms);
        std::printf("\n");
    }
    if (!ping)
        return 0;
    std::printf("window thread's 2 ms ping over the run: %zu gaps, 99th percentile %.1f ms, longest %.1f ms "
                "(goal: at most 16 ms), %ld over 16 ms\n",
                gaps.size(), quantile(gaps, 0.99), quantile(gaps, 1.0), PingMeter::longerThan(gaps, 16.0));
    return 0;
}
