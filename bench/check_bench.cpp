// The new-message check when nothing is new, against its baseline, one reading of the card
// (LoadCardMessages). Both run on a full simulated card through its driver; the card's fixed pauses
// pass on a fake clock, so the figures are the work beyond them. The goal: the check costs at most
// twice the reading.
#include "FakeClock.h"
#include "FolderVolumeLabels.h"
#include "FullSimCard.h"
#include "PromptRecorder.h"
#include "Settle.h"
#include "app/MessageForwarder.h"
#include "app/NewMessageCheck.h"
#include "app/Settings.h"
#include "card/CardConnection.h"
#include "card/SystemCardDevice.h"
#include "platform/Sound.h"
#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct NoForwarding final : MessageForwarder {
    void ForwardIfMail(const QString&) override {}
};
struct NoSound final : Sound {
    void playWaveFile(const QString&, QObject* context, Ended ended) override {
        QMetaObject::invokeMethod(
            context, [ended] { ended(Outcome::Silent); }, Qt::QueuedConnection);
    }
};

// A card holding the 411 messages it can hold, mapped as drive D, with the program's objects.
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
    MessageStore store{queue, drives, prompts, end};
    NoForwarding forwarder;
    NoSound sound;
    NewMessageCheck check{queue, store, settings, clock, forwarder, sound, {}};

    FullCard() {
        const QString folder = dir.filePath(QStringLiteral("card"));
        makeFullSimCard(folder);
        drives.map('D', folder);
        card.allocateBuffers();
        card.openDriver();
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
