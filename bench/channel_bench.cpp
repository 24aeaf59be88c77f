// A click on the channel of every message of a full card in the main window, against its baseline:
// filling a bare QListWidget of List1's size and font, with uniform item sizes, with the same 411
// lines ready-made and painting it. The click reads the card again through the card queue and its
// driver (the refresh command, which makes the simulated card rewrite MESSAGE.DAT, and the file),
// runs the channel's filter, refills List1 and selects and draws the newest message; the card's
// fixed pauses pass on a fake clock. BM_SimulatedCardRefresh is the simulator's share of the click:
// the click without it is the click less that figure. All end with the pending layout and painting
// done. The goal: the click costs at most 1.2 times the bare fill.
#include "BenchmarkMain.h"
#include "FakeClock.h"
#include "MainWindowStation.h"
#include "Settle.h"
#include "card/CardConnection.h"
#include "platform/SystemCardDevice.h"
#include "channels/ChannelTree.h"

#include <QApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

// The main window started over a full card.
struct FullCard final : MainWindowStation<FakeClock> {
    QStringList readyMade;

    FullCard() {
        start();
        window->BuildChannelTree();
        for (int i = 0; i < window->List1->count(); ++i)
            readyMade << window->List1->item(i)->text();
    }
};

FullCard& fullCard() {
    static FullCard c;
    return c;
}

void BM_ChannelClick(benchmark::State& state) {
    FullCard& c = fullCard();
    for (auto _ : state) {
        c.window->SelectChannel(channeltree::findNode(*c.window->tvTreeView, QString()));
        settle(c.queue);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(c.window->List1->count());
    }
    state.counters["lines"] = c.window->List1->count();
}
BENCHMARK(BM_ChannelClick)->Unit(benchmark::kMicrosecond);

// The simulated card's share of a click: one refresh command through another connection to the same
// card, which rewrites MESSAGE.DAT as the card does at every reading.
void BM_SimulatedCardRefresh(benchmark::State& state) {
    FullCard& c = fullCard();
    SystemCardDevice device{c.drives};
    FakeClock clock;
    CardConnection second{device, clock};
    second.allocateBuffers();
    second.openDriver();
    for (auto _ : state)
        second.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                                CardConnection::Pause::Short);
    second.releaseBuffers();
    second.closeDriver();
}
BENCHMARK(BM_SimulatedCardRefresh)->Unit(benchmark::kMicrosecond);

// The floor: a bare list widget with uniform item sizes, of List1's size and font, filled with the
// same lines and shown with the newest one selected, as a fill leaves the list.
void BM_FillReadyMadeLinesBaseline(benchmark::State& state) {
    FullCard& c = fullCard();
    QListWidget list;
    list.setUniformItemSizes(true);
    list.setFont(c.window->List1->font());
    list.resize(c.window->List1->size());
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.clear();
        list.addItems(c.readyMade);
        list.setCurrentRow(list.count() - 1);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["lines"] = list.count();
}
BENCHMARK(BM_FillReadyMadeLinesBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
