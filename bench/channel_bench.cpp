// A click on the channel of every message of a full card in the main window, against its floor:
// the fastest plain list Qt has, a QListView over a QStringListModel with uniform item sizes, of
// List1's size and font, given the same 411 lines ready-made in one piece and painted with the
// newest one selected. The click reads the card again through the card queue and its driver (the
// refresh command, which makes the simulated card rewrite MESSAGE.DAT, and the file), runs the
// channel's filter, refills List1 and selects and draws the newest message; the card's fixed
// pauses pass on a fake clock. Three cases: the card as the last click left it (every text and line
// as before), the click after one new page arrived (every line moves down one, one text is new) and
// after a mark-read on the card (one line's marker changes). BM_SimulatedCardRefresh is the
// simulator's share of a click. All end with the pending layout and painting done.
#include "BenchmarkMain.h"
#include "FakeClock.h"
#include "MainWindowStation.h"
#include "Settle.h"
#include "card/CardConnection.h"
#include "cardsim/SimCard.h"
#include "channels/ChannelTree.h"
#include "platform/SystemCardDevice.h"

#include <optional>

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

// The main window started over a full card.
struct FullCard final : MainWindowStation<FakeClock> {
    QStringList readyMade;
    std::optional<cardsim::Card> sim;
    bool read = true;

    void pageArrives(int n) {
        cardsim::Page p;
        p.state = 0x80;
        p.year = 30;
        p.month = 12;
        p.day = 21;
        p.text = fullCardTextBytes(9000 + n).toStdString();
        sim->receive(p, nullptr);
    }
    // The read mark of the eleventh newest message, turned on and off in turn (not the newest, which
    // the click selects and would mark read again itself).
    void toggleRead() {
        read = !read;
        sim->setAttributes(sim->messages()[10].number, false, read);
    }

    FullCard() {
        start();
        sim.emplace(*cardsim::Card::open(cardPath.toStdString(), nullptr));
        window->BuildChannelTree();
        for (int i = 0; i < window->List1->count(); ++i)
            readyMade << window->List1->item(i)->text();
    }
};

FullCard& fullCard() {
    static FullCard c;
    return c;
}

void click(FullCard& c) {
    c.window->SelectChannel(channeltree::findNode(*c.window->tvTreeView, QString()));
    settle(c.queue);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(c.window->List1->count());
}

void BM_ChannelClick(benchmark::State& state) {
    FullCard& c = fullCard();
    for (auto _ : state)
        click(c);
    state.counters["lines"] = c.window->List1->count();
}
BENCHMARK(BM_ChannelClick)->Unit(benchmark::kMicrosecond);

// A page arrives on the card before each click (not timed): the list the click fills has every line
// one lower and one new text on top.
void BM_ChannelClickAfterNewPage(benchmark::State& state) {
    FullCard& c = fullCard();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.pageArrives(++n);
        state.ResumeTiming();
        click(c);
    }
    state.counters["lines"] = c.window->List1->count();
}
BENCHMARK(BM_ChannelClickAfterNewPage)->Unit(benchmark::kMicrosecond);

// A message is marked read on the card before each click (not timed): one line's marker changes.
void BM_ChannelClickAfterMarkRead(benchmark::State& state) {
    FullCard& c = fullCard();
    for (auto _ : state) {
        state.PauseTiming();
        c.toggleRead();
        state.ResumeTiming();
        click(c);
    }
    state.counters["lines"] = c.window->List1->count();
}
BENCHMARK(BM_ChannelClickAfterMarkRead)->Unit(benchmark::kMicrosecond);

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

// The floor: the fastest plain list, filled with the same lines in one piece and shown with the
// newest one selected, as a fill leaves the list.
void BM_FillReadyMadeLinesBaseline(benchmark::State& state) {
    FullCard& c = fullCard();
    QStringListModel model;
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&model);
    list.setFont(c.window->List1->font());
    list.resize(c.window->List1->size());
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        model.setStringList(QStringList());
        model.setStringList(c.readyMade);
        list.setCurrentIndex(model.index(model.rowCount() - 1));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["lines"] = model.rowCount();
}
BENCHMARK(BM_FillReadyMadeLinesBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
