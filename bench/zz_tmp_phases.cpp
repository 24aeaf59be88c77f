// A click on the channel of every message of a full card in the main window, against its baseline:
// filling the same list widget, List1, with the same 411 lines ready-made. The click reads the card
// again through its driver (the refresh command and MESSAGE.DAT), runs the channel's filter, refills
// List1 and selects and draws the newest message; the card's fixed pauses pass on a fake clock.
// Both end with the window's pending layout and painting done. The goal: the click costs at most
// twice the fill.
#include "FakeClock.h"
#include "FolderVolumeLabels.h"
#include "app/Settings.h"
#include "card/CardConnection.h"
#include "card/SystemCardDevice.h"
#include "cardsim/SimCard.h"
#include "channels/ChannelTree.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "store/MessageStore.h"
#include "text/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include "channels/Channels.h"
#include "store/MessageList.h"
#include "viewer/MessagePane.h"
#include "platform/VolumeLabels.h"
#include "store/MessageListLine.h"

namespace {

// Every prompt is answered Ok at once, so no dialog waits for a user in the middle of a run.
struct NoPrompts final : Prompts {
    Answer show(const QString&, const QString&, Icon, Buttons) override { return Answer::Ok; }
};
// A request to end the program is swallowed and ended() stays false, so the benchmark process goes
// on whatever the window or the store asks for.
struct NoEnd final : ProgramEnd {
    void endNow() override {}
    bool ended() const override { return false; }
};

// A card holding the 411 messages it can hold, mapped as drive D, and the main window started over it.
struct FullCard {
    // The members stand in the order they need each other: each takes references or paths from
    // those above it, and destruction runs the other way. The folder comes first, so it is removed
    // last, after the settings file and the lock inside it are done with.
    QTemporaryDir dir;
    QSettings options{dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{options};
    FolderVolumeLabels drives;
    SystemCardDevice device{drives};
    FakeClock clock;
    CardConnection card{device, clock};
    NoPrompts prompts;
    NoEnd end;
    // The lock lies in this run's own temporary folder, so two runs at the same time do not
    // compete for it.
    LockFileInstanceLock instance{dir.filePath(QStringLiteral("vorlix.lock"))};
    MessageStore store{card, drives, prompts, end};
    // Made in the constructor's body, not here, because the card's folder must be filled and
    // mapped first. Being declared after the services, it is destroyed before them.
    std::unique_ptr<frmMain> window;
    QStringList readyMade;

    FullCard() {
        const std::filesystem::path folder(dir.filePath(QStringLiteral("card")).toStdString());
        std::string error;
        cardsim::Card::create(folder, &error);
        std::optional<cardsim::Card> sim = cardsim::Card::open(folder, &error);
        // The sample is 35 two-byte characters and 7 single-byte ones, 77 bytes in code page 932;
        // the cut to kTextBytes below is made on these encoded bytes, not on characters.
        const QString sample =
            QStringLiteral("明日の会議は午後三時から第二会議室で行います。資料を持参してください。ABC 123");
        // Every page is given the same text and year, so no message costs more to handle than
        // another.
        for (int i = 0; i < cardsim::kCapacity; ++i) {
            cardsim::Page page;
            page.state = 0x80;
            page.year = 30;
            page.text = cp932::encode(sample).bytes.left(cardsim::kTextBytes).toStdString();
            sim->receive(page, &error);
        }
        sim->refresh();
        // The drive letter must lead to the folder before the window loads.
        drives.map('D', QString::fromStdString(folder.string()));

        // The working directory is changed for the whole process and has to be set before the
        // window is made and loaded.
        QDir::setCurrent(dir.path()); // index.dat
        window = std::make_unique<frmMain>(MainServices{settings, card, store, clock, prompts, end, instance});
        window->load();
        window->show();
        // Runs the events of the first showing here, so that they are not charged to the first
        // benchmark.
        QCoreApplication::processEvents();
        window->BuildChannelTree();
        // The lines are copied from the list the window itself has filled, so the baseline puts in
        // exactly the same strings.
        for (int i = 0; i < window->List1->count(); ++i)
            readyMade << window->List1->item(i)->text();
    }
};

// Built at the first call, which comes from inside a benchmark and so after main has made the
// QApplication that widgets need. The benchmarks call it ahead of their timed loop, which keeps
// the building out of the figures. All of them share this one window and card, so each starts from
// the state the one before it left.
FullCard& fullCard() {
    static FullCard c;
    return c;
}

void BM_ChannelClick(benchmark::State& state) {
    FullCard& c = fullCard();
    for (auto _ : state) {
        // Finding the node in the tree is timed along with the click.
        c.window->SelectChannel(channeltree::findNode(*c.window->tvTreeView, QString()));
        // Layout and painting are only posted by the click; running them inside the loop makes
        // them part of its cost.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(c.window->List1->count());
    }
    // Reported by the baseline too: the two times can only be compared when both show the same
    // number of lines.
    state.counters["lines"] = c.window->List1->count();
}
BENCHMARK(BM_ChannelClick)->Unit(benchmark::kMicrosecond);

void BM_FillReadyMadeLinesBaseline(benchmark::State& state) {
    FullCard& c = fullCard();
    QListWidget& list = *c.window->List1;
    const QSignalBlocker quiet(&list); // only the fill: no message is shown
    for (auto _ : state) {
        // Without the clearing, the lines would pile up: 411 after the first round, 822 after the
        // second.
        list.clear();
        list.addItems(c.readyMade);
        // Selects the last line, row 410 of 411.
        list.setCurrentRow(list.count() - 1);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["lines"] = list.count();
}
BENCHMARK(BM_FillReadyMadeLinesBaseline)->Unit(benchmark::kMicrosecond);


// From here on, the steps of a click are timed one by one, to show where its time goes. This one
// is the search for the card's drive alone.
void BM_P_Labels(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) benchmark::DoNotOptimize(findCardDrive(c.drives)); }
BENCHMARK(BM_P_Labels)->Unit(benchmark::kMicrosecond);
// The store's loading call alone, without going through the window.
void BM_P_Reading(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) c.store.LoadCardMessages(); }
BENCHMARK(BM_P_Reading)->Unit(benchmark::kMicrosecond);
// 273 and 4 are the connection's refresh command and subcode. The short pause spins its 1001
// rounds and never sleeps on the clock, so the spinning is part of the figure.
void BM_P_Refresh(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) c.card.SendPagerCommand(273,4,0,CardConnection::Pause::Short); }
BENCHMARK(BM_P_Refresh)->Unit(benchmark::kMicrosecond);
// Calls the channels object directly, not the window's method of the same name.
void BM_P_Select(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) c.window->channels().SelectChannel(QString(), QString()); }
BENCHMARK(BM_P_Select)->Unit(benchmark::kMicrosecond);
// Builds the lines from ChannelView as the last selection left it, without touching the list
// widget; 411 is the full card's number of messages.
void BM_P_Lines(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) benchmark::DoNotOptimize(listline::build(c.window->channels().ChannelView, 411)); }
BENCHMARK(BM_P_Lines)->Unit(benchmark::kMicrosecond);
// No events are processed here, so layout and painting that the fill posts stay pending and fall
// to the next benchmark that processes events.
void BM_P_Fill(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) c.window->messageList().FillMessageList(); }
BENCHMARK(BM_P_Fill)->Unit(benchmark::kMicrosecond);
// The same fill with its events; the difference from BM_P_Fill is the deferred layout and
// painting.
void BM_P_FillEvents(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) {c.window->messageList().FillMessageList(); QCoreApplication::processEvents();} }
BENCHMARK(BM_P_FillEvents)->Unit(benchmark::kMicrosecond);
// Draws the text shown last, over and over, without running the events it may post.
void BM_P_Draw(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) c.window->messagePane().DrawMessage(c.window->messageList().ShownText); }
BENCHMARK(BM_P_Draw)->Unit(benchmark::kMicrosecond);
// The same drawing with the pending events run in each round.
void BM_P_DrawEvents(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) {c.window->messagePane().DrawMessage(c.window->messageList().ShownText); QCoreApplication::processEvents();} }
BENCHMARK(BM_P_DrawEvents)->Unit(benchmark::kMicrosecond);
// The baseline again with the row fixed: 410 is the last of 411 lines, and a list of another
// length would have a different last row.
void BM_P_BaseSelect(benchmark::State& state) { FullCard& c = fullCard(); QListWidget& list = *c.window->List1; const QSignalBlocker quiet(&list); for (auto _ : state) { list.clear(); list.addItems(c.readyMade); list.setCurrentRow(410); QCoreApplication::processEvents(); } }
BENCHMARK(BM_P_BaseSelect)->Unit(benchmark::kMicrosecond);

// BM_ChannelClick without the event processing, so the difference between the two is the posted
// work.
void BM_Q_ClickNoEvents(benchmark::State& state) { FullCard& c = fullCard(); for (auto _ : state) { c.window->SelectChannel(channeltree::findNode(*c.window->tvTreeView, QString())); } }
BENCHMARK(BM_Q_ClickNoEvents)->Unit(benchmark::kMicrosecond);
// With List1's signals blocked, the fill's change of the current row reaches no slot connected to
// the list, so the work hanging on that signal drops out of the time.
void BM_Q_FillNoDraw(benchmark::State& state) { FullCard& c = fullCard(); QListWidget& list = *c.window->List1; for (auto _ : state) { const QSignalBlocker quiet(&list); c.window->messageList().FillMessageList(); } }
BENCHMARK(BM_Q_FillNoDraw)->Unit(benchmark::kMicrosecond);
// The inner braces end the blocking before the events run, so only the fill is silenced and
// signals sent during the event processing are delivered as usual.
void BM_Q_FillNoDrawEvents(benchmark::State& state) { FullCard& c = fullCard(); QListWidget& list = *c.window->List1; for (auto _ : state) { { const QSignalBlocker quiet(&list); c.window->messageList().FillMessageList(); } QCoreApplication::processEvents(); } }
BENCHMARK(BM_Q_FillNoDrawEvents)->Unit(benchmark::kMicrosecond);
} // namespace

// The platform has to be set before the QApplication is constructed, because Qt chooses its
// platform plugin there; it replaces any value from the environment. The application must exist
// before a benchmark runs, since the first one creates widgets.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
