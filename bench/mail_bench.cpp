// Mail forwarding: composing and encoding the mail of a 100-character page against copying the same
// mail text's bytes through code page 932 encoding alone; and the longest stall of the window
// thread's event loop while a mail goes to a local server.
#include "mail/MailComposer.h"
#include "mail/MailForwarder.h"
#include "mail/MailText.h"
#include "platform/Clock.h"
#include "platform/Notices.h"
#include "support/ScriptedSmtpServer.h"
#include "text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct FixedClock final : Clock {
    QDateTime time{QDate(2026, 12, 20), QTime(10, 30, 0)};
    QDateTime now() const override { return time; }
    void sleep(std::chrono::milliseconds) override {}
};
struct NoNotices final : Notices {
    void notify(const QString&, const QString&, Prompts::Icon) override {}
};

// A page's 101-character text field: "&12&" and 97 characters of Japanese and ASCII text.
const QString kPageBody =
    QStringLiteral(
        "明日の会議は午後三時から第二会議室で行います。資料 ABC-123 を持参してください。ｶﾞｲﾄﾞ 090-1234-5678")
        .leftJustified(97, u' ');
const QString kRecipient = QStringLiteral("hanako@example.com");

struct ComposeRig {
    QString server = QStringLiteral("127.0.0.1");
    QString mailAddress = QStringLiteral("taro@example.jp");
    qint16 signature = 0;
    FixedClock clock;
    QTemporaryDir dir;
    MailComposer composer{MailSettings{server, mailAddress, signature}, clock, dir.path()};
};

void BM_ComposeAndEncodeMail(benchmark::State& state) {
    ComposeRig rig;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray mail = rig.composer.MailBuffer(kRecipient, kPageBody);
        bytes = mail.size();
        benchmark::DoNotOptimize(mail.data());
    }
    state.counters["mail_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ComposeAndEncodeMail);

void BM_Cp932EncodeBaseline(benchmark::State& state) {
    ComposeRig rig;
    const QString mailText = rig.composer.ComposeMailText(kRecipient, kPageBody);
    for (auto _ : state) {
        const cp932::Encoded e = cp932::encode(mailText);
        benchmark::DoNotOptimize(e.bytes.data());
    }
}
BENCHMARK(BM_Cp932EncodeBaseline);

// The same mail with "Signature" on: signature.dat (three lines) is read for every mail.
void BM_ComposeAndEncodeMailWithSignature(benchmark::State& state) {
    ComposeRig rig;
    rig.signature = 1;
    QFile f(QDir(rig.dir.path()).filePath(QStringLiteral("signature.dat")));
    f.open(QIODevice::WriteOnly);
    f.write(cp932::encode(QStringLiteral("山田 太郎\r\ntaro@example.jp\r\n090-1234-5678\r\n")).bytes);
    f.close();
    for (auto _ : state) {
        const QByteArray mail = rig.composer.MailBuffer(kRecipient, kPageBody);
        benchmark::DoNotOptimize(mail.data());
    }
}
BENCHMARK(BM_ComposeAndEncodeMailWithSignature);

// One whole delivery to a local server per iteration, while a 1 ms timer measures the longest gap
// between two rounds of the event loop; reported per delivery, as the median and the worst. The server runs in the same thread, so its own work counts
// against the figure too. Argument: the size of signature.dat in bytes.
void BM_WindowStallDuringDelivery(benchmark::State& state) {
    const ScriptedSmtpServer::Script script{
        {"220 mail.example ESMTP\r\n"}, {"250 mail.example\r\n"}, {"250 2.1.0 Ok\r\n"}, {"250 2.1.5 Ok\r\n"},
        {"354 End data\r\n"},           {"250 2.0.0 Ok\r\n"},     {"221 2.0.0 Bye\r\n"}};
    QTemporaryDir dir;
    {
        QFile book(QDir(dir.path()).filePath(QStringLiteral("address.dat")));
        book.open(QIODevice::WriteOnly);
        book.write("1\r\n\"12\"\r\n\"hanako@example.com\"\r\n");
        QFile signature(QDir(dir.path()).filePath(QStringLiteral("signature.dat")));
        signature.open(QIODevice::WriteOnly);
        signature.write(QByteArray("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcd\r\n")
                            .repeated(state.range(0) / 64));
    }
    QString server = QStringLiteral("127.0.0.1");
    QString mailAddress = QStringLiteral("taro@example.jp");
    qint16 signatureOn = state.range(0) > 0 ? 1 : 0;
    FixedClock clock;
    NoNotices notices;
    std::vector<double> stallsMs; // one per delivery
    for (auto _ : state) {
        ScriptedSmtpServer smtp({script});
        MailForwarder forwarder(MailSettings{server, mailAddress, signatureOn}, notices, clock, dir.path(),
                                QDir(dir.path()).filePath(QStringLiteral("outbox")), MailDelivery{smtp.port(), {}});
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 longestNs = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
            if (forwarder.idle() && smtp.allClosed())
                loop.quit();
        });
        tick.start(1);
        sinceTick.start();
        forwarder.ForwardIfMail(QStringLiteral("&12&") + kPageBody);
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        loop.exec();
        stallsMs.push_back(static_cast<double>(longestNs) / 1e6);
    }
    // Each delivery's longest stall, as the median and the worst over the deliveries.
    std::sort(stallsMs.begin(), stallsMs.end());
    state.counters["median_stall_ms"] = stallsMs[stallsMs.size() / 2];
    state.counters["worst_stall_ms"] = stallsMs.back();
}
BENCHMARK(BM_WindowStallDuringDelivery)->Arg(0)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
