// The new-message check when nothing is new and when it finds a page, against its baseline, one
// reading of the card (LoadCardMessages). Both run on a full simulated card through its driver; the card's fixed pauses
// pass on a fake clock, so the figures are the work beyond them. The goal: the check costs at most
// twice the reading.
#include "BenchmarkMain.h"
#include "CardObjects.h"
#include "FakeClock.h"
#include "FullSimCard.h"
#include "NoForwarding.h"
#include "NoSound.h"
#include "Settle.h"
#include "app/NewMessageCheck.h"
#include "cardsim/SimCard.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <benchmark/benchmark.h>

namespace {

// A card holding the 411 messages it can hold, mapped as drive D, with the program's objects.
struct FullCard final : CardObjects<FakeClock> {
    QSettings options{dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{options};
    NoForwarding forwarder;
    NoSound sound;
    Channels channels{store, clock};
    MessageList messageList{channels, store, queue, prompts};
    // The list is rebuilt as the program rebuilds it when a check finds a page; nothing announces.
    NewMessageCheck check{queue, store, settings, clock, forwarder, sound,
                          {[this](std::function<void()> filled) { messageList.RefreshMessageList(std::move(filled)); },
                           {},
                           {}}};

    FullCard() {
        makeFullSimCard(cardPath);
        drives.map('D', cardPath);
        openCard();
        store.LoadCardMessages();
        settle(queue);
        check.rememberCard();
    }
};

FullCard& fullCard() {
    static FullCard c;
    return c;
}

void BM_CheckFindingNothingNew(benchmark::State& state) {
    FullCard& c = fullCard();
    for (auto _ : state) {
        c.check.CheckNewMessages();
        settle(c.queue);
        benchmark::DoNotOptimize(c.check.LastNewestNumber);
    }
    state.counters["messages"] = c.store.MessageCount;
}
BENCHMARK(BM_CheckFindingNothingNew)->Unit(benchmark::kMicrosecond);

// A page arrives on the full card (its oldest message makes room; not timed) and the check finds it,
// forwards it and rebuilds the list of the current channel.
void BM_CheckFindingAPage(benchmark::State& state) {
    FullCard& c = fullCard();
    std::string error;
    std::optional<cardsim::Card> sim = cardsim::Card::open(c.cardPath.toStdString(), &error);
    for (auto _ : state) {
        state.PauseTiming();
        cardsim::Page page;
        page.text = "&tanaka&new page";
        if (!sim || !sim->receive(page, &error)) {
            state.SkipWithError("the page could not arrive");
            break;
        }
        state.ResumeTiming();
        c.check.CheckNewMessages();
        settle(c.queue);
        benchmark::DoNotOptimize(c.check.LastNewestNumber);
    }
    state.counters["messages"] = c.store.MessageCount;
}
BENCHMARK(BM_CheckFindingAPage)->Unit(benchmark::kMicrosecond);

void BM_OneCardReadingBaseline(benchmark::State& state) {
    FullCard& c = fullCard();
    for (auto _ : state) {
        c.store.LoadCardMessages();
        settle(c.queue);
        benchmark::DoNotOptimize(c.store.MessageTable.data());
    }
    state.counters["messages"] = c.store.MessageCount;
}
BENCHMARK(BM_OneCardReadingBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QCoreApplication>(argc, argv);
}
