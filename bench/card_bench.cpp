// Reading a full card: LoadCardMessages against its unavoidable work, one read() of the whole file
// and one decode of all its text bytes as a single buffer through the same codec.
#include "FakeClock.h"
#include "FullSimCard.h"
#include "PromptRecorder.h"
#include "Settle.h"
#include "card/CardConnection.h"
#include "card/CardDevice.h"
#include "platform/VolumeLabels.h"
#include "store/MessageStore.h"
#include "text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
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

void BM_LoadCardMessages(benchmark::State& state) {
    NoDevice device;
    FakeClock clock;
    CardConnection connection(device, clock);
    CardCommandQueue queue(connection);
    PromptRecorder prompts;
    RecordingProgramEnd end;
    OneDrive drive;
    drive.root = card().dir.path();
    MessageStore store(queue, drive, prompts, end);
    for (auto _ : state) {
        store.LoadCardMessages();
        settle(queue);
        benchmark::DoNotOptimize(store.MessageTable.data());
    }
    state.counters["messages"] = store.MessageCount;
}
BENCHMARK(BM_LoadCardMessages);

// The reading's work without the hand-over between the threads: the card thread's one read() into
// its kept buffer and the window thread's parse of it into the table.
void BM_LoadCardMessagesWork(benchmark::State& state) {
    NoDevice device;
    FakeClock clock;
    CardConnection connection(device, clock);
    CardCommandQueue queue(connection);
    PromptRecorder prompts;
    RecordingProgramEnd end;
    OneDrive drive;
    MessageStore store(queue, drive, prompts, end);
    QByteArray buffer(cardfile::kLargestFile, '\0');
    const QString path = card().file;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const qint64 n = file.read(buffer.data(), buffer.size());
        store.loadFromBytes(QByteArrayView(buffer.constData(), n));
        benchmark::DoNotOptimize(store.MessageTable.data());
    }
    state.counters["messages"] = store.MessageCount;
}
BENCHMARK(BM_LoadCardMessagesWork);

// The same with every text changed at every reading (two cards read in turn): the reading that
// follows a card full of new pages, where no text is as it was.
void BM_LoadCardMessagesWorkAllTextsNew(benchmark::State& state) {
    NoDevice device;
    FakeClock clock;
    CardConnection connection(device, clock);
    CardCommandQueue queue(connection);
    PromptRecorder prompts;
    RecordingProgramEnd end;
    OneDrive drive;
    MessageStore store(queue, drive, prompts, end);
    QByteArray buffer(cardfile::kLargestFile, '\0');
    const QString paths[] = {card().file, card().otherFile};
    int turn = 0;
    for (auto _ : state) {
        QFile file(paths[turn]);
        turn ^= 1;
        file.open(QIODevice::ReadOnly);
        const qint64 n = file.read(buffer.data(), buffer.size());
        store.loadFromBytes(QByteArrayView(buffer.constData(), n));
        benchmark::DoNotOptimize(store.MessageTable.data());
    }
    state.counters["messages"] = store.MessageCount;
}
BENCHMARK(BM_LoadCardMessagesWorkAllTextsNew);

void BM_ReadAndDecodeBaseline(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(card().file);
    std::vector<char> buffer(64 * 1024);
    QString text;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
        text.resize(0);
        cp932::decodeAppend(card().textBytes, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReadAndDecodeBaseline);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
