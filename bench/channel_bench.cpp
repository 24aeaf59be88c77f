// A click on the channel of every message of a full card in the main window, against its baseline:
// filling a bare QListWidget of List1's size and font, with uniform item sizes, with the same 411
// lines ready-made and painting it. The click reads the card again through the card queue and its
// driver (the refresh command, which makes the simulated card rewrite MESSAGE.DAT, and the file),
// runs the channel's filter, refills List1 and selects and draws the newest message; the card's
// fixed pauses pass on a fake clock. BM_SimulatedCardRefresh is the simulator's share of the click:
// the click without it is the click less that figure. All end with the pending layout and painting
// done. The goal: the click costs at most 1.2 times the bare fill.
#include "FakeClock.h"
#include "FolderVolumeLabels.h"
#include "FullSimCard.h"
#include "Settle.h"
#include "PromptRecorder.h"
#include "app/Settings.h"
#include "card/CardConnection.h"
#include "card/SystemCardDevice.h"
#include "channels/ChannelTree.h"
#include "channels/Channels.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "store/MessageList.h"
#include "store/MessageStore.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {


// A card holding the 411 messages it can hold, mapped as drive D, and the main window started over it.
struct FullCard {
    QTemporaryDir dir;
    QSettings options{dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{options};
    FolderVolumeLabels drives;
    SystemCardDevice device{drives};
    FakeClock clock;
    CardConnection card{device, clock};
    CardCommandQueue queue{card};
    PromptRecorder prompts;
    RecordingProgramEnd end;
    LockFileInstanceLock instance{dir.filePath(QStringLiteral("vorlix.lock"))};
    MessageStore store{queue, drives, prompts, end};
    Channels channels{store, clock};
    MessageList messageList{channels, store, queue, prompts};
    std::unique_ptr<frmMain> window;
    QStringList readyMade;

    FullCard() {
        const QString folder = dir.filePath(QStringLiteral("card"));
        makeFullSimCard(folder);
        drives.map('D', folder);

        QDir::setCurrent(dir.path()); // index.dat
        window =
            std::make_unique<frmMain>(
                MainServices{settings, card, queue, store, clock, prompts, end, instance, channels, messageList});
        window->load();
        settle(queue);
        window->show();
        QCoreApplication::processEvents();
        settle(queue);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
