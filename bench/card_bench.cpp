// Reading a full card: LoadCardMessages against its unavoidable work, one read() of the whole file
// and one decode of all its text bytes as a single buffer through the same codec.
#include "BenchmarkMain.h"
#include "FakeClock.h"
#include "FullSimCard.h"
#include "PromptRecorder.h"
#include "Settle.h"
#include "card/CardConnection.h"
#include "card/CardWorker.h"
#include "card/CardDevice.h"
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
#include <vector>
#include <fcntl.h>
#include <unistd.h>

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

struct FullCard {
    QTemporaryDir dir;
    QString file;
    QString otherFile;    // the same card with the last character of every text changed
    QByteArray textBytes; // every text field's bytes, as one buffer
    FullCard() {
        makeFullSimCard(dir.path());
        file = QDir(dir.path()).filePath(QStringLiteral("MESSAGE.DAT"));
        textBytes = cp932::encode(fullCardSampleText()).bytes.left(100).repeated(411);
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        QByteArray image = in.readAll();
        for (qsizetype slot = cardfile::kHeaderSize; slot + cardfile::kSlotSize <= image.size();
             slot += cardfile::kSlotSize) {
            char* text = image.data() + slot + cardfile::kTextOffset;
            const qsizetype length = qstrnlen(text, 100);
            if (length > 0)
                text[length - 1] = static_cast<char>(text[length - 1] ^ 1); // an ASCII digit stays one
        }
        otherFile = QDir(dir.path()).filePath(QStringLiteral("OTHER.DAT"));
        QFile out(otherFile);
        out.open(QIODevice::WriteOnly);
        out.write(image);
    }
};

FullCard& card() {
    static FullCard c;
    return c;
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

void BM_LoadCardMessages(benchmark::State& state) {
    Station s;
    s.drive.root = card().dir.path();
    for (auto _ : state) {
        s.store.LoadCardMessages();
        settle(s.queue);
        benchmark::DoNotOptimize(s.store.MessageTable.data());
    }
    state.counters["messages"] = s.store.MessageCount;
}
BENCHMARK(BM_LoadCardMessages);

// The reading's work without the hand-over between the threads.
void BM_LoadCardMessagesWork(benchmark::State& state) {
    Station s;
    const QString path = card().file;
    for (auto _ : state)
        s.read(path);
    state.counters["messages"] = s.store.MessageCount;
}
BENCHMARK(BM_LoadCardMessagesWork);

// The same with every text changed at every reading (two cards read in turn): the reading that
// follows a card full of new pages, where no text is as it was.
void BM_LoadCardMessagesWorkAllTextsNew(benchmark::State& state) {
    Station s;
    const QString paths[] = {card().file, card().otherFile};
    int turn = 0;
    for (auto _ : state) {
        s.read(paths[turn]);
        turn ^= 1;
    }
    state.counters["messages"] = s.store.MessageCount;
}
BENCHMARK(BM_LoadCardMessagesWorkAllTextsNew);

// The floor: one read() of the file and one decode of all its text bytes as one buffer.
struct Floor {
    QByteArray path = QFile::encodeName(card().file);
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    QString text;
    void run() {
        const int fd = ::open(path.constData(), O_RDONLY);
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
        text.resize(0);
        cp932::decodeAppend(card().textBytes, text);
        benchmark::DoNotOptimize(text.data());
    }
};

void BM_ReadAndDecodeBaseline(benchmark::State& state) {
    Floor floor;
    for (auto _ : state)
        floor.run();
}
BENCHMARK(BM_ReadAndDecodeBaseline);

// The reading with every text new and the floor taken in turn, one of each an iteration, each timed
// on its own: the ratio of their medians holds on a machine whose speed changes from one second to
// the next, where two benchmarks run one after the other do not.
void BM_AllTextsNewAgainstFloor(benchmark::State& state) {
    Station s;
    const QString paths[] = {card().file, card().otherFile};
    Floor floor;
    std::vector<double> readings;
    std::vector<double> floors;
    int turn = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.read(paths[turn]);
        const auto t1 = Clock::now();
        floor.run();
        const auto t2 = Clock::now();
        turn ^= 1;
        readings.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        floors.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double reading = median(readings);
    const double floorUs = median(floors);
    state.counters["reading_us"] = reading;
    state.counters["floor_us"] = floorUs;
    state.counters["ratio"] = reading / floorUs;
}
BENCHMARK(BM_AllTextsNewAgainstFloor);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QCoreApplication>(argc, argv);
}
