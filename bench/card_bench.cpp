// Reading the card: LoadCardMessages against its floor, one read() of the whole file and one decode
// of all its text bytes as a single buffer through the same codec.
//
// The headline is the reading in which every text is new (a card that took a page into every slot
// since the last reading): two cards whose slots hold different varied texts, read in turn, so that
// no reading finds a text it decoded before. The reading and the floor run in the same iteration, in
// an order that alternates, each timed on its own, and the ratio is that of their medians: it holds
// on a machine whose speed changes from one second to the next, where two benchmarks run one after
// the other do not. bench/card_instructions.sh counts the same two in instructions under callgrind.
#include "BenchmarkMain.h"
#include "FakeClock.h"
#include "FullSimCard.h"
#include "PromptRecorder.h"
#include "Settle.h"
#include "card/CardConnection.h"
#include "card/CardWorker.h"
#include "platform/CardDevice.h"
#include "platform/VolumeLabels.h"
#include "store/MessageStore.h"
#include "text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct NoDevice final : CardDevice {
    bool open() override { return false; }
    bool request(quint32, void*, quint32) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
};
struct OneDrive final : VolumeLabels {
    QString root;
    std::optional<QString> label(char letter) const override {
        return letter == 'D' ? std::optional<QString>(QStringLiteral("QVTXCARDVOL")) : std::nullopt;
    }
    QString rootPath(char) const override { return root; }
};

// One card's MESSAGE.DAT and all its text bytes (each slot's text up to its NUL) as one buffer.
struct CardImage {
    QString folder;
    QString file;
    QByteArray textBytes;
};

// Two cards of `messages` pages with varied texts, the second's text of every slot another than the
// first's.
struct TwoCards {
    QTemporaryDir dir;
    CardImage cards[2];
    explicit TwoCards(int messages) {
        for (int c = 0; c < 2; ++c) {
            CardImage& card = cards[c];
            card.folder = dir.filePath(QString::number(c));
            makeFullSimCard(card.folder, FullCardOptions{messages, c * 1000, false});
            card.file = QDir(card.folder).filePath(QStringLiteral("MESSAGE.DAT"));
            for (int i = 0; i < messages; ++i)
                card.textBytes += fullCardTextBytes(c * 1000 + i);
        }
    }
};

TwoCards& cards(int messages) {
    static std::map<int, std::unique_ptr<TwoCards>> made;
    auto& c = made[messages];
    if (!c)
        c = std::make_unique<TwoCards>(messages);
    return *c;
}

// The program's objects around the store, with no card device: a reading asks the queue or takes
// its bytes through the card thread's own read.
struct Station {
    NoDevice device;
    FakeClock clock;
    CardConnection connection{device, clock};
    CardCommandQueue queue{connection};
    PromptRecorder prompts;
    RecordingProgramEnd end;
    OneDrive drive;
    MessageStore store{queue, drive, prompts, end};
    QByteArray buffer = QByteArray(cardfile::kLargestFile, '\0');

    // The reading's work without the hand-over between the threads: the card thread's one read()
    // into its kept buffer and the window thread's parse of it into the table.
    void read(const QString& path) {
        const qint64 n = CardWorker::readInto(path, buffer.data(), buffer.size());
        store.loadFromBytes(QByteArrayView(buffer.constData(), n));
        benchmark::DoNotOptimize(store.MessageTable.data());
    }
};

// The floor: one read() of the file and one decode of all its text bytes as one buffer.
struct Floor {
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    QString text;
    void run(const CardImage& card) {
        const QByteArray path = QFile::encodeName(card.file);
        const int fd = ::open(path.constData(), O_RDONLY);
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
        text.resize(0);
        cp932::decodeAppend(card.textBytes, text);
        benchmark::DoNotOptimize(text.data());
    }
};

// The reading through the card queue and back, on an unchanged card.
void BM_LoadCardMessages(benchmark::State& state) {
    Station s;
    s.drive.root = cards(411).cards[0].folder;
    for (auto _ : state) {
        s.store.LoadCardMessages();
        settle(s.queue);
        benchmark::DoNotOptimize(s.store.MessageTable.data());
    }
    state.counters["messages"] = s.store.MessageCount;
}
BENCHMARK(BM_LoadCardMessages)->Unit(benchmark::kMicrosecond);

double median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The reading and the floor in turn, the first of the pair alternating. `everyTextNew` reads the two
// cards in turn; otherwise the same card again and again (every text as the last reading had it).
void againstFloor(benchmark::State& state, bool everyTextNew) {
    TwoCards& two = cards(static_cast<int>(state.range(0)));
    Station s;
    Floor floor;
    s.read(two.cards[1].file);
    std::vector<double> readings;
    std::vector<double> floors;
    int turn = 0;
    bool floorFirst = false;
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto&& work) {
        const auto t0 = Clock::now();
        work();
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        const CardImage& card = two.cards[turn];
        if (floorFirst)
            floors.push_back(timed([&] { floor.run(card); }));
        readings.push_back(timed([&] { s.read(card.file); }));
        if (!floorFirst)
            floors.push_back(timed([&] { floor.run(card); }));
        floorFirst = !floorFirst;
        if (everyTextNew)
            turn ^= 1;
    }
    const double reading = median(readings);
    const double floorUs = median(floors);
    state.counters["messages"] = s.store.MessageCount;
    state.counters["reading_us"] = reading;
    state.counters["floor_us"] = floorUs;
    state.counters["ratio"] = reading / floorUs;
}

// The headline: every text new at each reading, at 10, 100 and 411 messages.
void BM_EveryTextNewAgainstFloor(benchmark::State& state) {
    againstFloor(state, true);
}
BENCHMARK(BM_EveryTextNewAgainstFloor)->Arg(10)->Arg(100)->Arg(411)->Unit(benchmark::kMicrosecond);

// The reading of a card as it was (a channel click, a check that finds nothing): the texts are taken
// from the last reading's decoding.
void BM_UnchangedAgainstFloor(benchmark::State& state) {
    againstFloor(state, false);
}
BENCHMARK(BM_UnchangedAgainstFloor)->Arg(411)->Unit(benchmark::kMicrosecond);

// What bench/card_instructions.sh counts: a fixed number of readings with every text new, and as
// many floors, each in a function of its own that callgrind can be told to count.
[[gnu::noinline]] void everyTextNewReading(Station& s, const CardImage& card) {
    s.read(card.file);
}
[[gnu::noinline]] void everyTextNewFloor(Floor& floor, const CardImage& card) {
    floor.run(card);
}
void BM_EveryTextNewInstructions(benchmark::State& state) {
    TwoCards& two = cards(static_cast<int>(state.range(0)));
    Station s;
    Floor floor;
    s.read(two.cards[1].file);
    floor.run(two.cards[1]);
    int turn = 0;
    for (auto _ : state) {
        everyTextNewReading(s, two.cards[turn]);
        everyTextNewFloor(floor, two.cards[turn]);
        turn ^= 1;
    }
}
BENCHMARK(BM_EveryTextNewInstructions)->Arg(10)->Arg(100)->Arg(411)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QCoreApplication>(argc, argv);
}
