// The new-message check on a loaded machine, as the user meets it: the main window over a full card
// with the real pieces a check runs (CheckStation: the mail forwarding with its ledger and outbox,
// the system's sound, the announcement dialog), a page arriving every EVERY seconds (5 by default)
// and a check after each one, for SECONDS seconds (600 by default), while a process spins on every
// core of the machine. It reports
//   - the window thread's own processor time per check (CLOCK_THREAD_CPUTIME_ID from the check's
//     start until the dialog is up), which a busy machine slows but does not add to: the goal is
//     at most 4 ms per check that finds a page. Two ways: the thread's whole time less the ping's
//     share (measured before the run, so it swings with the machine's load), and the sum over the
//     events the thread dispatched during the check, the benchmark's own timers left out (steady
//     with or without the ping; it leaves out the event loop's own work between events);
//   - the window thread's stalls: the gaps of a timer asked to tick every 2 ms over the whole run,
//     their 99th percentile, the longest (goal: at most 16 ms) and how many exceeded 16 ms;
//   - where the time of each gap over 16 ms went: the window thread's own processor time across it
//     (the program's work), its wait for a core (ready to run while others held every core), its
//     sleep (a blocking call, or the host of a virtual machine holding the processor: the host's
//     steal of the thread's processor across the gap is given), whether it
//     fell during a check, and the longest event the thread dispatched in it; beside the wall-clock
//     gaps, the longest stretches of the thread's own work alone, labelled as such;
//   - every thread of the process with its processor time and its wait for a core, and the share of
//     the machine's time its host took away (steal) during the run.
// The card's pages arrive from a thread of their own, as from the card. Run it under X
// (bench/stall_bench.sh does); --no-hog leaves the machine as it is. --no-ping leaves the 2 ms
// ping out: no stalls are measured, and the processor time per check is the check's alone, with no
// share of the ping's to take off.
//
// --hog-apart starts the spinning processes in a session of their own (see startHogs).
//
// --answer closes the announcement with its OK a second after each check, as a user at the station
// does, so that every arrival shows the dialog again (without it the dialog stays open and later
// arrivals only bring it forward).
//
//   check_load_bench [--seconds N] [--every S] [--no-hog] [--hog-apart] [--answer] [--no-ping]
#include "CheckStation.h"
#include "PingMeter.h"
#include "ThreadTimes.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

void spin() {
    volatile unsigned long spin = 0;
    for (;;)
        spin = spin + 1;
}

// One spinning process per core, each ended with its parent. Together with this process they are in
// one session, and so, with the kernel's automatic grouping by session, in one scheduling group:
// the window thread then gets a core's share as one of 16 spinning threads on 15 cores, against each
// other session's group. Apart (`apart`), they are in a session of their own, as a load the user
// started elsewhere (a build in a terminal): a leader that makes the session and spins, and the
// others its children (the leader's process group, ended with it).
std::vector<pid_t> startHogs(bool apart) {
    std::vector<pid_t> hogs;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (apart) {
        const pid_t leader = fork();
        if (leader == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setsid();
            for (unsigned i = 1; i < cores; ++i)
                if (fork() == 0) {
                    prctl(PR_SET_PDEATHSIG, SIGKILL);
                    spin();
                }
            spin();
        }
        if (leader > 0)
            hogs.push_back(-leader); // the process group
        return hogs;
    }
    for (unsigned i = 0; i < cores; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            spin();
        }
        if (pid > 0)
            hogs.push_back(pid);
    }
    return hogs;
}

double quantile(std::vector<double> v, double q) {
    return PingMeter::quantile(std::move(v), q);
}

// The application, timing every event it dispatches at the outermost level: those of 4 ms or
// more of wall time are kept, with their processor time and what they were.
class TimedApplication final : public QApplication {
public:
    struct Dispatch {
        int64_t startNs = 0;
        double wallMs = 0;
        double cpuMs = 0;
        QByteArray what;
    };
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // Only the window thread's own dispatches: the card's and the writer's threads dispatch here too,
        // and are turned away before they read depth_ and recording, which only the window thread keeps.
        if (QThread::currentThread() != thread() || depth_ > 0 || !recording)
            return QApplication::notify(receiver, event);
        const int64_t wall = ThreadTimes::monotonicNs();
        const int64_t cpu = ThreadTimes::threadCpuNs();
        const int type = event->type(); // the event may be gone after its dispatch
        const char* className = receiver->metaObject()->className();
        ++depth_;
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const int64_t wallAfter = ThreadTimes::monotonicNs();
        const int64_t cpuAfter = ThreadTimes::threadCpuNs();
        if (!measuring.contains(receiver))
            workCpuNs += cpuAfter - cpu;
        if (wallAfter - wall >= 4000000) {
            Dispatch d;
            d.startNs = wall;
            d.wallMs = static_cast<double>(wallAfter - wall) / 1e6;
            d.cpuMs = static_cast<double>(cpuAfter - cpu) / 1e6;
            d.what = QByteArray(className) + " event " + QByteArray::number(type);
            dispatches.push_back(std::move(d));
        }
        return done;
    }
    bool recording = false;
    std::vector<Dispatch> dispatches;
    // The benchmark's own timers (the ping, the poll): their events are not the program's work.
    QSet<const QObject*> measuring;
    // The processor time of every other event dispatched while recording.
    int64_t workCpuNs = 0;

private:
    int depth_ = 0;
};

// The scheduling group (the kernel's automatic group of a session) of a process, as /proc names it.
std::string autogroupOf(pid_t pid) {
    std::string group = "?";
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/autogroup").c_str(), "r")) {
        char text[64] = {};
        if (std::fscanf(f, "%63s", text) == 1)
            group = text;
        std::fclose(f);
    }
    return group;
}

double loadAverage() {
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1)
            one = 0;
        std::fclose(f);
    }
    return one;
}

// Where the time of the long gaps went. A gap's wall time is the window thread's own processor time
// across it, its wait for a core and its sleep; it fell at a check when it overlaps one (from the
// check's start until its dialog is up).
void reportGaps(const std::vector<PingMeter::Gap>& all, int64_t runStartNs,
                const std::vector<std::pair<int64_t, int64_t>>& checks,
                const std::vector<TimedApplication::Dispatch>& dispatches, const StealSampler& steal) {
    // The host's steal of the processor the thread was on, before or after the gap, across it.
    const auto stolen = [&](const PingMeter::Gap& g) {
        const auto from = static_cast<int64_t>(g.startNs());
        return std::max(steal.stealMs(g.cpuBefore, from, g.endNs), steal.stealMs(g.cpuAfter, from, g.endNs));
    };
    constexpr double kFrameMs = 16.0;
    std::vector<PingMeter::Gap> run;
    double startLongest = 0;
    for (const PingMeter::Gap& g : all) {
        if (g.startNs() < static_cast<double>(runStartNs))
            startLongest = std::max(startLongest, g.wallMs);
        else
            run.push_back(g);
    }
    const auto atCheck = [&](const PingMeter::Gap& g) -> int {
        for (size_t i = 0; i < checks.size(); ++i)
            if (g.startNs() < static_cast<double>(checks[i].second) && static_cast<double>(g.endNs) > static_cast<double>(checks[i].first))
                return static_cast<int>(i) + 1;
        return 0;
    };
    std::vector<double> wall;
    std::vector<double> own;
    std::vector<double> ownAndAsleep;
    for (const PingMeter::Gap& g : run) {
        wall.push_back(g.wallMs);
        own.push_back(g.cpuMs);
        ownAndAsleep.push_back(g.cpuMs + g.asleepMs());
    }
    std::printf("  the start's 3 s before the run (first paint, settling) had gaps up to %.1f ms; the run alone: "
                "%zu gaps, longest %.1f ms, %ld over 16 ms\n",
                startLongest, run.size(), quantile(wall, 1.0), PingMeter::longerThan(wall, kFrameMs));
    std::vector<PingMeter::Gap> longGaps;
    for (const PingMeter::Gap& g : run)
        if (g.wallMs > kFrameMs)
            longGaps.push_back(g);
    double cpu = 0;
    double wait = 0;
    double asleep = 0;
    double hostSteal = 0;
    int duringChecks = 0;
    for (const PingMeter::Gap& g : longGaps) {
        hostSteal += std::min(stolen(g), g.asleepMs());
        cpu += g.cpuMs;
        wait += g.waitMs;
        asleep += g.asleepMs();
        duringChecks += atCheck(g) > 0;
    }
    std::printf("  the run's %zu gaps over 16 ms, %.0f ms in all: the window thread's own processor time %.0f ms "
                "(%.0f%%), its wait for a core %.0f ms (%.0f%%), asleep %.0f ms (%.0f%%); %d of them at a check, "
                "%zu between checks\n",
                longGaps.size(), cpu + wait + asleep, cpu, 100 * cpu / std::max(1e-9, cpu + wait + asleep), wait,
                100 * wait / std::max(1e-9, cpu + wait + asleep), asleep,
                100 * asleep / std::max(1e-9, cpu + wait + asleep), duringChecks,
                longGaps.size() - static_cast<size_t>(duringChecks));
    std::printf("  of their sleep, the virtual machine's host held the thread's processor (steal, in 10 ms ticks) "
                "for %.0f ms\n",
                hostSteal);
    // Beside the wall-clock gaps, never in their place: how long the window thread itself was busy
    // across one gap, the stall the program's own work makes; and the same with its sleep counted
    // (a blocking call is the program's too, as is the ping's own 2 ms wait).
    std::printf("  the program's own part of each gap, without the wait for a core (not the stall the user sees, "
                "which is the gaps above): processor time across a gap longest %.1f ms, 99th percentile %.2f ms, "
                "%ld over 16 ms; processor time and sleep longest %.1f ms, %ld over 16 ms\n",
                quantile(own, 1.0), quantile(own, 0.99), PingMeter::longerThan(own, kFrameMs),
                quantile(ownAndAsleep, 1.0), PingMeter::longerThan(ownAndAsleep, kFrameMs));
    std::sort(longGaps.begin(), longGaps.end(),
              [](const PingMeter::Gap& a, const PingMeter::Gap& b) { return a.wallMs > b.wallMs; });
    if (longGaps.size() > 15)
        longGaps.resize(15);
    if (!longGaps.empty())
        std::printf("  the longest gaps (s into the run: wall = own processor + wait for a core + asleep ms, context "
                    "switches involuntary/voluntary; the host's steal of the thread's processor across it; where; the "
                    "longest event dispatched in it):\n");
    for (const PingMeter::Gap& g : longGaps) {
        const int check = atCheck(g);
        const TimedApplication::Dispatch* longest = nullptr;
        for (const TimedApplication::Dispatch& d : dispatches)
            if (static_cast<double>(d.startNs) < static_cast<double>(g.endNs) &&
                static_cast<double>(d.startNs) + d.wallMs * 1e6 > g.startNs() && (!longest || d.wallMs > longest->wallMs))
                longest = &d;
        char where[32];
        if (check > 0)
            std::snprintf(where, sizeof where, "check %d", check);
        else
            std::snprintf(where, sizeof where, "between checks");
        std::printf("    %7.2f s: %6.1f = %5.1f + %5.1f + %5.1f ms, %ld/%ld; steal %.0f ms; %s",
                    (g.startNs() - static_cast<double>(runStartNs)) / 1e9, g.wallMs, g.cpuMs, g.waitMs, g.asleepMs(),
                    g.involuntary, g.voluntary, stolen(g), where);
        if (longest)
            std::printf("; %s, %.1f ms wall, %.1f ms processor", longest->what.constData(), longest->wallMs, longest->cpuMs);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 600;
    int every = 5;
    bool hog = true;
    bool ping = true;
    bool apart = false;
    bool answer = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--every") && i + 1 < argc)
            every = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-hog"))
            hog = false;
        else if (!std::strcmp(argv[i], "--no-ping"))
            ping = false;
        else if (!std::strcmp(argv[i], "--hog-apart"))
            apart = true;
        else if (!std::strcmp(argv[i], "--answer"))
            answer = true;
        else {
            std::fprintf(stderr,
                         "usage: check_load_bench [--seconds N] [--every S] [--no-hog] [--hog-apart] [--answer] [--no-ping]\n");
            return 2;
        }
    }
    // Before anything starts a thread: the hogs are plain copies of this process.
    const std::vector<pid_t> hogs = hog ? startHogs(apart) : std::vector<pid_t>{};

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    CheckStation station;
    PingMeter meter;
    std::vector<double> checkCpu;
    std::vector<double> checkWall;
    std::vector<std::pair<int64_t, int64_t>> checkSpans; // CLOCK_MONOTONIC, start and end of each check
    std::vector<double> checkWait; // the window thread's wait for a core during each check
    std::vector<size_t> checkTicks; // the ping's ticks during each check
    std::vector<double> checkEvents; // the processor time of the events the check dispatched
    int64_t eventsAtStart = 0;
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
    int64_t waitAtStart = 0;
    size_t ticksAtStart = 0;
    const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    QElapsedTimer wall;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!checking && arriving.valid() &&
            arriving.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            arriving.get();
            checking = true;
            announcementsBefore = station.announcements;
            cpuAtStart = threadCpuMs();
            waitAtStart = ThreadTimesReader::waitNs(schedstat);
            ticksAtStart = meter.gaps().size();
            eventsAtStart = app.workCpuNs;
            checkSpans.emplace_back(ThreadTimes::monotonicNs(), 0);
            wall.start();
            // Asked from the poll's event, whose time is the benchmark's: the check's start is counted here.
            const int64_t askedAt = ThreadTimes::threadCpuNs();
            station.check->CheckNewMessages();
            app.workCpuNs += ThreadTimes::threadCpuNs() - askedAt;
        } else if (checking && !station.check->running() && station.queue.pending() == 0 &&
                   station.announcements > announcementsBefore) {
            checkCpu.push_back(threadCpuMs() - cpuAtStart);
            checkWall.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
            checkWait.push_back(static_cast<double>(ThreadTimesReader::waitNs(schedstat) - waitAtStart) / 1e6);
            checkSpans.back().second = ThreadTimes::monotonicNs();
            checkTicks.push_back(meter.gaps().size() - ticksAtStart);
            checkEvents.push_back(static_cast<double>(app.workCpuNs - eventsAtStart) / 1e6);
            if (answer)
                QTimer::singleShot(1000, &app, [&station] {
                    if (station.inform && station.inform->isVisible())
                        station.inform->Command1->click();
                });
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
    app.measuring = {meter.timer(), &poll, &pace};
    // First the window's first paint and whatever else the start leaves to the event loop, which
    // the idle share must not count.
    QTimer::singleShot(1000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    const double idleStart = threadCpuMs();
    const size_t idleTicksBefore = meter.gaps().size();
    QElapsedTimer idle;
    idle.start();
    QTimer::singleShot(2000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    const double idleCpu = threadCpuMs() - idleStart;
    const double idlePerMs = idleCpu / static_cast<double>(idle.elapsed());
    // With the ping, its share is counted by its ticks: a check that holds the thread has fewer of them.
    const size_t idleTicks = meter.gaps().size() - idleTicksBefore;
    const double idlePerTick = idleTicks > 0 ? idleCpu / static_cast<double>(idleTicks) : 0.0;

    QTimer::singleShot(seconds * 1000, &app, [&] { QCoreApplication::exit(0); });
    const double loadBefore = loadAverage();
    const MachineTicks machineBefore = MachineTicks::now();
    const std::string groups = "scheduling group of the program " + autogroupOf(getpid()) +
                               (hogs.empty() ? std::string() : ", of the spinning processes " + autogroupOf(std::abs(hogs.front())));
    StealSampler steal;
    if (ping)
        steal.start();
    const int64_t runStartNs = ThreadTimes::monotonicNs();
    app.recording = true;
    pace.start();
    QApplication::exec();
    app.recording = false;
    if (ping)
        meter.stop();
    steal.stop();
    const MachineTicks machineAfter = MachineTicks::now();
    const double loadAfter = loadAverage();
    const std::vector<ProcessThread> threads = processThreads();
    if (checking) // the run ended during a check: it is not counted
        checkSpans.pop_back();
    std::vector<double> checkNet;
    for (size_t i = 0; i < checkCpu.size(); ++i)
        checkNet.push_back(std::max(0.0, checkCpu[i] - (ping ? idlePerTick * static_cast<double>(checkTicks[i])
                                                               : idlePerMs * checkWall[i])));

    for (const pid_t pid : hogs)
        kill(pid, SIGKILL); // a negative one is the apart hogs' process group
    for (const pid_t pid : hogs)
        waitpid(pid < 0 ? -pid : pid, nullptr, 0);

    const std::vector<double>& gaps = meter.gaps();
    std::printf("%d s, a page every %d s, %s; %zu checks that found a page\n", seconds, every,
                hog ? (apart ? "a spinning process on every core, in a session of its own"
                             : "a spinning process on every core, in the benchmark's session")
                    : "no load added",
                checkCpu.size());
    if (!checkCpu.empty()) {
        if (ping)
            std::printf("window thread's processor time per check, less the ping's own (%.1f%% of the idle thread, "
                        "%.1f us a tick, taken off by the check's ticks; measured apart from the check, the share "
                        "moves with the machine's load, which makes this figure swing): ",
                        idlePerMs * 100, idlePerTick * 1000);
        else
            std::printf("window thread's processor time per check, less the idle event loop's own (%.2f%% of the "
                        "thread): ",
                        idlePerMs * 100);
        std::printf("median %.2f ms, 90th percentile %.2f ms, longest %.2f ms (goal: at most 4 ms)\n",
                    quantile(checkNet, 0.5), quantile(checkNet, 0.9), quantile(checkNet, 1.0));
        std::printf("the same counted by the events the window thread dispatched during the check (the ping's and the "
                    "benchmark's own left out, the event loop's own work between events not counted): median %.2f "
                    "ms, 90th percentile %.2f ms, longest %.2f ms\n",
                    quantile(checkEvents, 0.5), quantile(checkEvents, 0.9), quantile(checkEvents, 1.0));
        std::printf("the same with the ping's: median %.2f ms; wall time per check: median %.0f ms\n",
                    quantile(checkCpu, 0.5), quantile(checkWall, 0.5));
        std::printf("each check in turn, less the ping's own / by its events (ms):");
        for (size_t i = 0; i < checkNet.size(); ++i)
            std::printf(" %.2f/%.2f", checkNet[i], checkEvents[i]);
        std::printf("\n");
    }
    if (!checkWait.empty())
        std::printf("the window thread's wait for a core during a check: median %.2f ms, longest %.2f ms\n",
                    quantile(checkWait, 0.5), quantile(checkWait, 1.0));
    const auto machineTicks = static_cast<double>(machineAfter.total - machineBefore.total);
    std::printf("machine: load %.1f at the start, %.1f at the end; the host took %.1f%% of the processors' "
                "time (steal); %s\n",
                loadBefore, loadAfter,
                machineTicks > 0 ? 100.0 * static_cast<double>(machineAfter.steal - machineBefore.steal) / machineTicks
                                 : 0.0,
                groups.c_str());
    std::printf("the process's threads over the whole process (processor time / wait for a core, ms):");
    for (const ProcessThread& t : threads)
        std::printf(" %s %.0f/%.0f;", t.name.c_str(), t.cpuMs, t.waitMs);
    std::printf("\n");
    // The events that held the window thread longest, by their processor time.
    std::vector<TimedApplication::Dispatch> longest = app.dispatches;
    std::sort(longest.begin(), longest.end(),
              [](const TimedApplication::Dispatch& a, const TimedApplication::Dispatch& b) { return a.cpuMs > b.cpuMs; });
    if (longest.size() > 8)
        longest.resize(8);
    std::printf("the window thread's longest events by processor time (s into the run: processor / wall ms, what, where):");
    for (const TimedApplication::Dispatch& d : longest) {
        int check = 0;
        for (size_t i = 0; i < checkSpans.size(); ++i)
            if (d.startNs >= checkSpans[i].first && d.startNs <= checkSpans[i].second)
                check = static_cast<int>(i) + 1;
        std::printf(" %.2f s: %.1f / %.1f, %s, %s%s;", static_cast<double>(d.startNs - runStartNs) / 1e9, d.cpuMs, d.wallMs,
                    d.what.constData(), check ? "check " : "between checks", check ? QByteArray::number(check).constData() : "");
    }
    std::printf("\n");
    if (!ping)
        return 0;
    std::printf("window thread's 2 ms ping over the run: %zu gaps, 99th percentile %.1f ms, longest %.1f ms "
                "(goal: at most 16 ms), %ld over 16 ms\n",
                gaps.size(), quantile(gaps, 0.99), quantile(gaps, 1.0), PingMeter::longerThan(gaps, 16.0));
    reportGaps(meter.accounts(), runStartNs, checkSpans, app.dispatches, steal);
    return 0;
}
