// The window thread's stalls while the card carries out a mark-read, a protect, a deletion and a
// new-message check that finds a page, on a full card with the card's real pauses (300 ms each) and
// the real pieces a check runs: the mail forwarding with its ledger and outbox, the system's sound
// and the announcement dialog (see CheckStation). A timer on the window thread is asked to tick every
// 2 ms; every gap between two ticks from the moment the operation is asked for until it has ended
// (for the check: until the dialog is up) is kept, over 30 operations each, and the benchmark
// reports their 99th percentile and the longest, the tail a user meets. The goal: no stall longer
// than one frame, 16 ms. Beside them, own_max_ms: the longest stretch of the window thread's own
// processor time across one gap, the part of a stall that is the program's work. Run it under X (bench/stall_bench.sh does, on an Xvfb of its own); with
// no display it runs offscreen, which leaves out the X server's part of drawing.
#include "BenchmarkMain.h"
#include "CheckStation.h"
#include "PingMeter.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// Made once and left to the end of the process: taken apart after the application object, its sound
// and mail pieces would outlive what they need.
CheckStation& station() {
    static CheckStation* s = new CheckStation;
    return *s;
}

void measure(benchmark::State& state, const std::function<void(CheckStation&)>& prepare,
             const std::function<void(CheckStation&)>& operation) {
    CheckStation& s = station();
    PingMeter meter;
    std::vector<double> gaps;
    std::vector<double> own; // the window thread's own processor time across each gap
    for (auto _ : state) {
        state.PauseTiming();
        if (prepare)
            prepare(s);
        state.ResumeTiming();
        meter.clear();
        meter.start();
        operation(s);
        settle(s.queue);
        meter.stop();
        gaps.insert(gaps.end(), meter.gaps().begin(), meter.gaps().end());
        for (const PingMeter::Gap& g : meter.accounts())
            own.push_back(g.cpuMs);
    }
    state.counters["p99_ms"] = PingMeter::quantile(gaps, 0.99);
    state.counters["max_ms"] = PingMeter::quantile(gaps, 1.0);
    state.counters["over_16ms"] = static_cast<double>(PingMeter::longerThan(gaps, 16.0));
    state.counters["pings"] = static_cast<double>(gaps.size());
    // Beside the stalls, not in their place: the longest the window thread itself was busy across
    // one gap (the rest of a gap it waited for a core or slept).
    state.counters["own_max_ms"] = PingMeter::quantile(own, 1.0);
}

void BM_StallMarkRead(benchmark::State& state) {
    measure(state, nullptr, [](CheckStation& s) { s.window->List1->setCurrentRow(s.unreadLine()); });
}
BENCHMARK(BM_StallMarkRead)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_StallProtect(benchmark::State& state) {
    measure(state, nullptr, [](CheckStation& s) { s.window->mnuEditRec->trigger(); });
}
BENCHMARK(BM_StallProtect)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_StallDelete(benchmark::State& state) {
    measure(state, nullptr, [](CheckStation& s) { s.window->mnuEditCut->trigger(); });
}
BENCHMARK(BM_StallDelete)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_StallCheckFindingAPage(benchmark::State& state) {
    static int pages = 0;
    measure(
        state, [](CheckStation& s) { s.pageArrives(++pages); }, [](CheckStation& s) { s.checkAndSettle(); });
}
BENCHMARK(BM_StallCheckFindingAPage)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
