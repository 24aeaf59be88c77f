// Reading a full card: LoadCardMessages against its unavoidable work, one read() of the whole file
// and one decode of all its text bytes as a single buffer through the same codec.
#include "CardImageBuilder.h"
#include "card/CardConnection.h"
#include "card/CardDevice.h"
#include "platform/Clock.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "platform/VolumeLabels.h"
#include "store/MessageStore.h"
#include "text/Cp932.h"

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
struct NoClock final : Clock {
    QDateTime now() const override { return {}; }
    void sleep(std::chrono::milliseconds) override {}
};
struct NoPrompts final : Prompts {
    Answer show(const QString&, const QString&, Icon, Buttons) override { return Answer::Ok; }
};
struct NoEnd final : ProgramEnd {
    void endNow() override {}
    bool ended() const override { return false; }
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
    QByteArray textBytes; // every text field's bytes, as one buffer
    FullCard() {
        CardImageBuilder b;
        const QString sample = QStringLiteral("明日の会議は午後三時から第二会議室で行います。資料を持参してください。ABC 123");
        for (int i = 0; i < 411; ++i) {
            CardImageBuilder::Message m;
            m.number = 1000 - i;
            m.text = cp932::encode(sample).bytes.left(100);
            textBytes += m.text;
            b.add(m);
        }
        b.writeTo(dir.path());
        file = QDir(dir.path()).filePath(QStringLiteral("MESSAGE.DAT"));
    }
};

FullCard& card() {
    static FullCard c;
    return c;
}

void BM_LoadCardMessages(benchmark::State& state) {
    NoDevice device;
    NoClock clock;
    CardConnection connection(device, clock);
    NoPrompts prompts;
    NoEnd end;
    OneDrive drive;
    drive.root = card().dir.path();
    MessageStore store(connection, drive, prompts, end);
    for (auto _ : state) {
        store.LoadCardMessages();
        benchmark::DoNotOptimize(store.MessageTable.data());
    }
    state.counters["messages"] = store.MessageCount;
}
BENCHMARK(BM_LoadCardMessages);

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

BENCHMARK_MAIN();
