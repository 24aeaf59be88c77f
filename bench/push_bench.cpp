// The forwarding rules on loopback: a page matched by five rules (two webhooks, two brokers, a
// command) until every target has it, against the same five attempts made straight to the targets
// without the outbox; 1,000 deliveries queued to a local broker drained through the outbox, against
// the same publications straight to the broker; and the window thread's longest stall during the
// drain.
#include "CardMessage.h"
#include "FakeSecretStore.h"
#include "LocalBroker.h"
#include "platform/Clock.h"
#include "platform/Notices.h"
#include "push/CommandDelivery.h"
#include "push/MqttDelivery.h"
#include "push/PushForwarder.h"
#include "push/PushTargets.h"
#include "store/MessageRecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct NoNotices final : Notices {
    void notify(const QString&, const QString&, Prompts::Icon) override {}
};

// A webhook peer in the benchmark's own event loop: every request it reads whole gets 200.
class HttpOk final : public QObject {
public:
    // Port 0 lets the system pick a free port, which port() reads back for the rules.
    HttpOk() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // One buffer per connection, kept alive by the handler that holds it: a request
                // may arrive over several readyRead signals, so its bytes must outlast each call.
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [s, buffer] {
                    *buffer += s->readAll();
                    // One read can bring the end of one request and the start of the next, so the
                    // loop answers whole requests until the rest is incomplete.
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        // Lowering the case keeps the length, so the offset holds in the original
                        // bytes too. The name with its colon is 15 characters: for
                        // "Content-Length: 12" the line end lies 18 past the start, 18 - 15 leaves
                        // " 12", and trimmed that is 12. A match past the blank line belongs to
                        // the body and counts as no header, hence length 0.
                        const qsizetype at = buffer->toLower().indexOf("content-length:");
                        const qsizetype length = at >= 0 && at < end
                                                     ? buffer->mid(at + 15, buffer->indexOf("\r\n", at) - at - 15).trimmed().toLongLong()
                                                     : 0;
                        // The 4 is the blank line's own bytes. With the body still short nothing
                        // is removed, and the next readyRead parses the same header again.
                        if (buffer->size() < end + 4 + length)
                            return;
                        buffer->remove(0, end + 4 + length);
                        // The zero length tells the client the answer is complete although the
                        // connection stays open for further requests.
                        s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

MessageRecord page(int number) {
    return testsupport::cardMessage(number, QStringLiteral("至急 第%1報 会議は午後三時から第二会議室です").arg(number));
}

// Waits by running this thread's event loop, because the HTTP peer, the timers and the signals of
// the deliveries need it; a blocking wait would starve them. The condition is tested before the
// deadline, so work finished in the last round still counts as done.
bool runUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QJsonObject mqttRule(const QString& name, quint16 port) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("target"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("mqtt")},
                                                   {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                                   {QStringLiteral("port"), port},
                                                   {QStringLiteral("topic"), QStringLiteral("bench/{call}")}}}};
}

// The body is JSON text held as a string within the rule's JSON, hence the escaped inner quotes.
QJsonObject webhookRule(const QString& name, quint16 port) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("target"),
             QJsonObject{{QStringLiteral("kind"), QStringLiteral("webhook")},
                         {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/hook").arg(port)},
                         {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}},
                         {QStringLiteral("body"), QStringLiteral("{\"text\": \"{text}\"}")}}}};
}

QJsonObject commandRule(const QString& name) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("target"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("command")},
                                                   {QStringLiteral("program"), QStringLiteral("/bin/true")}}}};
}

// The forwarder is declared last and so destroyed first, while the folder, clock, secrets and
// notices it was built with still exist.
struct Station {
    QTemporaryDir dir;
    SystemClock clock;
    FakeSecretStore secrets;
    NoNotices notices;
    std::unique_ptr<PushForwarder> forwarder;

    explicit Station(const QJsonArray& rules) {
        // The rules must be written and the file closed, which flushes it, before the forwarder is
        // built on its path.
        QFile f(dir.filePath(QStringLiteral("forward.json")));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("rules"), rules}}).toJson());
        f.close();
        forwarder = std::make_unique<PushForwarder>(
            PushForwarder::Options{f.fileName(), dir.filePath(QStringLiteral("outbox")), QStringLiteral("bench"), 48},
            clock, secrets, notices);
        forwarder->cardAtStart({});
    }
    bool drained(int ms) {
        return runUntil([&] { return forwarder->waitingCount() == 0; }, ms);
    }
};

// Started at the first call and shared by the benchmarks. The reference to the pointer itself lets
// main end the broker; after that reset the pointer stays null, as the static is not initialised
// twice.
std::unique_ptr<LocalBroker>& broker() {
    static std::unique_ptr<LocalBroker> b = std::make_unique<LocalBroker>();
    return b;
}

// Both broker rules name the same port and topic, so one broker receives two publications per
// page. The floor waits for exactly 5 finished attempts, so a change in the number of rules here
// must be made there too.
QJsonArray fiveRules(quint16 httpPort, quint16 mqttPort) {
    return {webhookRule(QStringLiteral("hook1"), httpPort), webhookRule(QStringLiteral("hook2"), httpPort),
            mqttRule(QStringLiteral("broker1"), mqttPort), mqttRule(QStringLiteral("broker2"), mqttPort),
            commandRule(QStringLiteral("script"))};
}

// From the check handing the page over to the last of the five targets having it.
void BM_PageToFiveRules(benchmark::State& state) {
    if (!broker()->ok())
        return state.SkipWithError("mosquitto is not installed");
    // Built before the station, which needs its port, and therefore destroyed after it.
    HttpOk http;
    Station station(fiveRules(http.port(), broker()->port()));
    int number = 1;
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A new number each time gives every iteration a page with its own text.
        station.forwarder->forwardNewMessage(page(number++));
        if (!station.drained(10000))
            return state.SkipWithError("not delivered");
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // The library wants seconds: 2,500,000 ns is 2.5 ms in the list and 0.0025 here.
        state.SetIterationTime(ms.back() / 1e3);
    }
    // With 30 sorted values the median is taken at index 15, the upper of the two middle ones, not
    // their mean.
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}
BENCHMARK(BM_PageToFiveRules)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The floor: the same five attempts made straight to the targets, with nothing written.
void BM_FiveTargetsFloor(benchmark::State& state) {
    if (!broker()->ok())
        return state.SkipWithError("mosquitto is not installed");
    HttpOk http;
    SystemClock clock;
    CommandTurns turns;
    std::vector<std::unique_ptr<PushTarget>> targets;
    // Each rule is wrapped in a document of its own and parsed, so front() is that rule and the
    // targets match those of the outbox run.
    for (const QJsonValue& v : fiveRules(http.port(), broker()->port())) {
        const forwardrules::Parsed p =
            forwardrules::parse(QJsonDocument(QJsonObject{{QStringLiteral("rules"), QJsonArray{v}}}).toJson());
        targets.push_back(makePushTarget(p.rules.front(), {}, clock, turns));
    }
    int finished = 0;
    // Connected once for all iterations; the count rises when an attempt ends, whatever its
    // outcome.
    for (auto& t : targets)
        QObject::connect(t.get(), &PushTarget::finished, [&](const PushOutcome&) { ++finished; });
    int number = 1;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Cleared before the attempts start, so that one finishing inside attempt() is still
        // counted.
        finished = 0;
        const PageFields fields = PageFields::of(page(number++), QStringLiteral("bench"));
        // All five are started before the wait, so the time runs to the slowest target and is not
        // a sum of five.
        for (auto& target : targets)
            target->attempt(fields);
        if (!runUntil([&] { return finished == 5; }, 10000))
            return state.SkipWithError("not delivered");
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_FiveTargetsFloor)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

constexpr int kQueued = 1000;

// 1,000 deliveries queued to one broker rule, drained through the outbox; the window thread's
// longest stall meanwhile, seen by a 1 ms timer.
void BM_DrainThousandToBroker(benchmark::State& state) {
    if (!broker()->ok())
        return state.SkipWithError("mosquitto is not installed");
    double longestStallMs = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Station station(QJsonArray{mqttRule(QStringLiteral("broker"), broker()->port())});
        station.forwarder->stop(); // queued while stopped: the drain starts with all 1,000 waiting
        std::vector<MessageRecord> card;
        for (int i = 1; i <= kQueued; ++i)
            card.push_back(page(i));
        station.forwarder->cardExamined(card);
        // The old forwarder must be gone first: assigning alone would build the new one while the
        // old still existed, two at once on the same outbox folder.
        station.forwarder.reset();
        // This one is not stopped, and gets its work from the outbox folder the first one left.
        station.forwarder = std::make_unique<PushForwarder>(
            PushForwarder::Options{station.dir.filePath(QStringLiteral("forward.json")),
                                   station.dir.filePath(QStringLiteral("outbox")), QStringLiteral("bench"), 48},
            station.clock, station.secrets, station.notices);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestNs = 0;
        QTimer tick;
        // The timer shares the thread with the drain, so it fires late when a piece of work holds
        // the loop: 40 ms of work shows as a gap of about 40 ms, while an idle loop shows about 1
        // ms.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        tick.start(1);
        if (!station.drained(120000))
            return state.SkipWithError("not drained");
        // The rate comes from the last iteration, the stall from the worst of them: 1,000
        // deliveries in 4 s give 250 per second.
        seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        longestStallMs = std::max(longestStallMs, static_cast<double>(longestNs) / 1e6);
    }
    state.counters["deliveries_per_s"] = kQueued / seconds;
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_DrainThousandToBroker)->Iterations(2)->Unit(benchmark::kMillisecond);

// The floor: the same 1,000 publications straight to the broker, one after the other.
void BM_ThousandPublicationsFloor(benchmark::State& state) {
    if (!broker()->ok())
        return state.SkipWithError("mosquitto is not installed");
    MqttTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.port = broker()->port();
    target.topic = QStringLiteral("bench/{call}");
    double seconds = 0;
    for (auto _ : state) {
        MqttDelivery delivery(target, {});
        int done = 0;
        int number = 1;
        // Each finished publication starts the next, so one is under way at a time. The first
        // attempt below sends page 1 and this handler pages 2 to 1,000; at the 1,000th finish the
        // test fails and the chain ends.
        QObject::connect(&delivery, &PushTarget::finished, [&](const PushOutcome&) {
            if (++done < kQueued)
                delivery.attempt(PageFields::of(page(++number), QStringLiteral("bench")));
        });
        QElapsedTimer t;
        t.start();
        delivery.attempt(PageFields::of(page(number), QStringLiteral("bench")));
        if (!runUntil([&] { return done == kQueued; }, 120000))
            return state.SkipWithError("not delivered");
        seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    }
    state.counters["deliveries_per_s"] = kQueued / seconds;
}
BENCHMARK(BM_ThousandPublicationsFloor)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the broker while the application object still exists; left to the static's own
    // destruction, it would go only after main had returned.
    broker().reset();
    return 0;
}
