// The forwarding rules through the outbox: each rule's delivery of a page queued once and kept
// until its peer has it, across answers that say later, never, and across restarts and kills.
#include "PushTestKit.h"

#include "CardMessage.h"
#include "FakeClock.h"
#include "FakeSecretStore.h"
#include "LocalBroker.h"
#include "NoticeRecorder.h"
#include "push/PushForwarder.h"
#include "store/MessageRecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <csignal>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using testsupport::cardMessage;

// Opening with WriteOnly truncates, so a second call replaces the file whole, and the bytes are
// there for other readers once the QFile closes on return. The ASSERT leaves this helper only:
// after a failed open the calling test is marked failed but still runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The name and URL are pasted in unescaped, so neither may hold a quote or backslash; the filter
// must already be valid JSON. The doubled escapes leave a body template of {"text": "{text}",
// "key": "{key}"}, and the key is what the kill test reads back from each request.
QByteArray webhookRule(const QString& name, const QString& url, const QByteArray& filter = "{}") {
    return "{\"name\": \"" + name.toUtf8() + "\", \"filter\": " + filter +
           ", \"target\": {\"kind\": \"webhook\", \"url\": \"" + url.toUtf8() +
           "\", \"headers\": {\"Content-Type\": \"application/json\"}, \"body\": \"{\\\"text\\\": \\\"{text}\\\", "
           "\\\"key\\\": \\\"{key}\\\"}\"}}";
}

struct ForwarderRig {
    QTemporaryDir dir;
    FakeClock clock;
    FakeSecretStore secrets;
    NoticeRecorder notices;
    // Declared last so that it is destroyed first, while the folder, clock, keyring and recorder
    // it was given still exist.
    std::unique_ptr<PushForwarder> forwarder;

    QString rulesFile() const { return dir.filePath(u"forward.json"_s); }
    QString outbox() const { return dir.filePath(u"outbox"_s); }
    QString log() const { return QString::fromUtf8(readFile(QDir(outbox()).filePath(u"mail.log"_s))); }
    void rules(const QList<QByteArray>& list) { writeFile(rulesFile(), "{\"rules\": [" + list.join(",\n") + "]}"); }
    PushForwarder& start() {
        // The old forwarder has to be gone before its successor opens the same outbox. Assigning
        // the make_unique result alone would build the new one while the old was still alive,
        // which is not what a restart looks like.
        forwarder.reset();
        forwarder = std::make_unique<PushForwarder>(
            PushForwarder::Options{rulesFile(), outbox(), u"station1"_s, 48, std::chrono::milliseconds(50)}, clock,
            secrets, notices);
        return *forwarder;
    }
    // Idle does not mean empty: a delivery waiting for a later time also lets this return true, as
    // the 429 test relies on. runUntil is not given the FakeClock, so waiting here brings no later
    // attempt nearer.
    bool settle() {
        return pushtest::runUntil([&] { return forwarder->idle(); }, 20000);
    }
    QStringList files(const QString& folder, const QString& pattern) const {
        return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
    }
};

int countOf(const QList<QJsonObject>& requests, const QString& path) {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const QJsonObject& r) { return r.value(u"path").toString() == path; }));
}

TEST(PushForwarder, EachMatchingRuleDeliversANewPageOnceAcrossRestarts) {
    pushtest::WebhookServer server(false);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    ForwarderRig rig;
    rig.rules({webhookRule(u"all"_s, server.url(u"/ok"_s)), webhookRule(u"urgent"_s, server.url(u"/pause"_s), R"({"keyword": "至急"})"),
               webhookRule(u"c only"_s, server.url(u"/gone"_s), R"({"call": "C"})")});
    rig.secrets.secrets.insert(ForwardRule::secretKeyOf(u"urgent"_s), u"tok"_s);
    const std::vector<MessageRecord> old{cardMessage(1, u"old page"_s)};
    rig.start().cardAtStart(old); // the very first start: what is on the card is old
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(server.requests().isEmpty());

    // The card now holds the new page 2 beside page 1, which was there at the first start. Three
    // rules and two pages come down to 2 entries: page 2 for "all" and page 2 for "urgent".
    const std::vector<MessageRecord> now{cardMessage(2, u"至急 来てください"_s), cardMessage(1, u"old page"_s)};
    rig.forwarder->cardExamined(now);
    EXPECT_EQ(rig.forwarder->waitingCount(), 2);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.forwarder->waitingCount(), 0);
    const QList<QJsonObject> requests = server.requests();
    EXPECT_EQ(countOf(requests, u"/ok"_s), 1);
    // An ASSERT, since the loop below checks the header only on a /pause request and would pass
    // without looking at anything if there were none.
    ASSERT_EQ(countOf(requests, u"/pause"_s), 1);
    EXPECT_EQ(countOf(requests, u"/gone"_s), 0);
    for (const QJsonObject& r : requests) {
        if (r.value(u"path").toString() == u"/pause") {
            EXPECT_EQ(r.value(u"headers").toObject().value(u"Authorization").toString(), u"Bearer tok"_s);
        }
    }
    EXPECT_TRUE(rig.log().contains(u"rule=urgent"_s));
    EXPECT_TRUE(rig.files(rig.outbox(), u"*.push"_s).isEmpty());

    // A restart with the same card, and the check finding the same page again: nothing goes twice.
    rig.start().cardAtStart(now);
    rig.forwarder->forwardNewMessage(now[0]);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(PushForwarder, LaterAndNeverAnswersAsMailHasThem) {
    pushtest::WebhookServer server(false);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    ForwarderRig rig;
    rig.rules({webhookRule(u"busy"_s, server.url(u"/busy"_s)), webhookRule(u"gone"_s, server.url(u"/gone"_s))});
    rig.start().cardAtStart({});
    const std::vector<MessageRecord> now{cardMessage(5, u"page"_s)};
    rig.forwarder->cardExamined(now);
    ASSERT_TRUE(rig.settle());
    // 429 with Retry-After: 120 waits two minutes, not the schedule's one.
    EXPECT_EQ(rig.forwarder->waitingCount(), 1);
    EXPECT_TRUE(rig.log().contains(u"HTTP 429"_s)) << rig.log().toStdString();
    // The expected time can be worked out exactly because the FakeClock has stood still since the
    // answer came: now plus 120 seconds.
    EXPECT_TRUE(rig.log().contains(u"next attempt at "_s + rig.clock.now().addSecs(120).toString(Qt::ISODate)))
        << rig.log().toStdString();
    // 404 is refused for good: kept in failed/ with the reply, and never queued again.
    const QStringList failed = rig.files(QDir(rig.outbox()).filePath(u"failed"_s), u"*.push"_s);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(readFile(QDir(rig.outbox()).filePath(u"failed/"_s + failed[0])).contains("HTTP 404"));
    // 60 seconds is where the ordinary schedule would try again, and the second step brings the
    // total to 121, just past the 120 the server asked for.
    rig.clock.set(rig.clock.now().addSecs(60));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(countOf(server.requests(), u"/busy"_s), 1) << "tried again before its Retry-After";
    rig.clock.set(rig.clock.now().addSecs(61));
    ASSERT_TRUE(pushtest::runUntil([&] { return countOf(server.requests(), u"/busy"_s) == 2; }, 5000));
    rig.start().cardAtStart(now);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(countOf(server.requests(), u"/gone"_s), 1);
    EXPECT_EQ(rig.forwarder->waitingCount(), 1) << "the 429's delivery still waits after the restart";
    // Given up after "MailRetryHours".
    rig.clock.set(rig.clock.now().addSecs(49 * 3600));
    ASSERT_TRUE(pushtest::runUntil([&] { return rig.forwarder->waitingCount() == 0; }, 5000));
    EXPECT_TRUE(rig.log().contains(u"given up"_s));
}

TEST(PushForwarder, AMalformedRulesFileKeepsTheRulesInUse) {
    ForwarderRig rig;
    rig.rules({R"({"name": "script", "target": {"kind": "command", "program": "/bin/true"}})"});
    rig.start();
    ASSERT_EQ(rig.forwarder->rules().size(), 1);
    writeFile(rig.rulesFile(), "{\"rules\": [\n  {\"name\": \"x\",, }\n]}");
    const forwardrules::Loaded loaded = rig.forwarder->reload();
    EXPECT_FALSE(loaded.parsed.ok);
    EXPECT_EQ(loaded.parsed.line, 2);
    // reload() reports the failure in its return value but leaves the earlier set in place, so
    // forwarding goes on under the rule "script".
    EXPECT_EQ(rig.forwarder->rules().size(), 1);
    EXPECT_EQ(rig.forwarder->rules().front().name, u"script"_s);
    EXPECT_TRUE(rig.log().contains(u"line 2"_s)) << rig.log().toStdString();
    // No file: no rules, nothing queued.
    QFile::remove(rig.rulesFile());
    rig.forwarder->reload();
    EXPECT_TRUE(rig.forwarder->rules().isEmpty());
}

TEST(PushForwarder, ADamagedEntryIsMovedAsideAndNeverSent) {
    ForwarderRig rig;
    rig.rules({R"({"name": "script", "target": {"kind": "command", "program": "/bin/true"}})"});
    QDir().mkpath(rig.outbox());
    writeFile(QDir(rig.outbox()).filePath(u"000000000007.push"_s), "{\"format\": 1, \"id\": \"000000000007\"");
    ASSERT_TRUE(QFile::link(u"/etc/hostname"_s, QDir(rig.outbox()).filePath(u"000000000008.push"_s)));
    rig.start();
    EXPECT_EQ(rig.forwarder->waitingCount(), 0);
    // QDir::Files lists a link only while its target exists; QDir::System picks up a link whose
    // target is missing. Adding both counts the moved link either way, so the test does not depend
    // on /etc/hostname being there.
    const QStringList aside = rig.files(QDir(rig.outbox()).filePath(u"failed"_s), u"*.damaged"_s) +
                              QDir(QDir(rig.outbox()).filePath(u"failed"_s)).entryList({u"*.damaged"_s}, QDir::System);
    EXPECT_EQ(aside.size(), 2) << aside.join(u' ').toStdString();
    EXPECT_TRUE(rig.log().contains(u"000000000007.push is damaged"_s)) << rig.log().toStdString();
    // A new page takes an id after the damaged ones.
    rig.forwarder->cardAtStart({});
    // The empty card just seen makes page 3 new. Ids 7 and 8 are used up by the names of the
    // damaged files though neither was a usable entry, so the next is 000000000009.
    const std::vector<MessageRecord> now{cardMessage(3, u"x"_s)};
    rig.forwarder->cardExamined(now);
    // Logged once the writer has its file on disk.
    EXPECT_TRUE(pushtest::runUntil([&] { return rig.log().contains(u"000000000009 rule=script"_s); }, 5000))
        << rig.log().toStdString();
}

// Every page of the card once per rule, or twice only when the log names it as possibly twice.
void expectOncePerPage(const QMap<QString, int>& arrivals, int pages, const QString& log, const char* kind) {
    EXPECT_EQ(arrivals.size(), pages) << kind << ": a page is missing";
    for (auto it = arrivals.begin(); it != arrivals.end(); ++it) {
        EXPECT_GE(it.value(), 1);
        EXPECT_LE(it.value(), 2) << kind;
        if (it.value() == 2) {
            // The key is escaped because it is matched as literal text. A dot does not match a
            // line break here, so the key, the closing quote with its colon and the words "may
            // arrive twice" must all stand on one log line; a warning about another page does not
            // excuse this one.
            const QRegularExpression named(QRegularExpression::escape(it.key()) + u"\": .*may arrive twice"_s);
            EXPECT_TRUE(named.match(log).hasMatch())
                << kind << ": " << it.key().toStdString() << " twice without the log saying it may";
        }
    }
}

// Runs the forwarder in a driver process of its own, because a SIGKILL has to end it without any
// destructor or handler running. Rules file, card and outbox stay in the folder between runs, so
// the next run starts from whatever the killed one left there.
struct KillRig {
    QTemporaryDir dir;
    QString rules() const { return dir.filePath(u"forward.json"_s); }
    QString outbox() const { return dir.filePath(u"outbox"_s); }
    QString cardFile() const { return dir.filePath(u"card.json"_s); }
    void setCard(int pages) {
        QJsonArray list;
        for (int i = 1; i <= pages; ++i)
            list.append(QJsonObject{{u"number"_s, i}, {u"call"_s, u"A"_s}, {u"text"_s, u"page %1"_s.arg(i)}});
        writeFile(cardFile(), QJsonDocument(list).toJson());
    }
    QProcess* run() {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(VORLIX_PUSH_DRIVER), {rules(), outbox(), cardFile()});
        return p;
    }
    bool runToEnd() {
        std::unique_ptr<QProcess> p(run());
        return p->waitForFinished(60000) && p->exitCode() == 0;
    }
    // Starts the driver and kills it once `delivered()` has reached `atLeast`.
    void killWhen(const std::function<int()>& delivered, int atLeast) {
        std::unique_ptr<QProcess> p(run());
        pushtest::runUntil([&] { return delivered() >= atLeast || p->state() == QProcess::NotRunning; }, 30000);
        ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
        // Waits for the killed process to be gone, so that the next run does not share the outbox
        // with it.
        p->waitForFinished();
    }
    QString log() const { return QString::fromUtf8(readFile(QDir(outbox()).filePath(u"mail.log"_s))); }
    QString keyOf(int number) const {
        MessageRecord m = cardMessage(number, u"page %1"_s.arg(number));
        return CardMessageKey::of(m).text();
    }
};

constexpr int kPages = 20;

TEST(PushForwarder, ExactlyOnceAcrossAKillToAWebhook) {
    pushtest::WebhookServer server(false);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    KillRig rig;
    writeFile(rig.rules(), "{\"rules\": [" + webhookRule(u"hook"_s, server.url(u"/pause"_s)) + "]}");
    // The first run sees an empty card on purpose: what is on the card at the very first start
    // counts as old, so going straight to 20 pages would deliver nothing.
    rig.setCard(0);
    ASSERT_TRUE(rig.runToEnd());
    rig.setCard(kPages);
    rig.killWhen([&] { return static_cast<int>(server.requests().size()); }, 5);
    // If all 20 had arrived before the kill, the second run would have nothing to resume and the
    // test would prove nothing.
    ASSERT_LT(server.requests().size(), kPages) << "the kill came after the last delivery";
    ASSERT_TRUE(rig.runToEnd());
    QMap<QString, int> arrivals;
    for (const QJsonObject& r : server.requests())
        ++arrivals[QJsonDocument::fromJson(r.value(u"body").toString().toUtf8()).object().value(u"key").toString()];
    expectOncePerPage(arrivals, kPages, rig.log(), "webhook");
}

TEST(PushForwarder, ExactlyOnceAcrossAKillToABroker) {
    if (!LocalBroker::available())
        GTEST_SKIP() << "no mosquitto";
    LocalBroker broker;
    ASSERT_TRUE(broker.ok()) << broker.startError().toStdString();
    auto sub = broker.subscribe(u"vorlix/#"_s);
    KillRig rig;
    writeFile(rig.rules(), "{\"rules\": [{\"name\": \"broker\", \"target\": {\"kind\": \"mqtt\", \"host\": \"127.0.0.1\", "
                           "\"port\": " + QByteArray::number(broker.port()) + "}}]}");
    rig.setCard(0);
    ASSERT_TRUE(rig.runToEnd());
    rig.setCard(kPages * 5);
    // The threshold counts what the subscriber has received, which can lag behind what the driver
    // has published, so the kill may land later than the tenth message.
    rig.killWhen([&] { return static_cast<int>(sub->lines().size()); }, 10);
    ASSERT_TRUE(rig.runToEnd());
    sub->waitFor(kPages * 5, 5000);
    // A line is the topic, a space and the payload, so the JSON starts after the first space.
    QMap<QString, int> arrivals;
    for (const QByteArray& line : sub->lines())
        ++arrivals[QJsonDocument::fromJson(line.mid(line.indexOf(' ') + 1)).object().value(u"key").toString()];
    expectOncePerPage(arrivals, kPages * 5, rig.log(), "mqtt");
}

TEST(PushForwarder, ExactlyOnceAcrossAKillToACommand) {
    KillRig rig;
    // The command appends one line per call here. In its arguments the word after the script
    // becomes $0 and this path $1, which keeps the path out of the script text.
    const QString record = rig.dir.filePath(u"calls.txt"_s);
    // Each call takes a moment, so the kill lands while one runs; the command outlives the kill.
    const QJsonObject rule{{u"name"_s, u"script"_s},
                           {u"target"_s, QJsonObject{{u"kind"_s, u"command"_s},
                                                     {u"program"_s, u"/bin/sh"_s},
                                                     {u"args"_s, QJsonArray{u"-c"_s, u"sleep 0.05; echo \"$VORLIX_KEY\" >> \"$1\""_s,
                                                                            u"sh"_s, record}}}}};
    writeFile(rig.rules(), QJsonDocument(QJsonObject{{u"rules"_s, QJsonArray{rule}}}).toJson());
    rig.setCard(0);
    ASSERT_TRUE(rig.runToEnd());
    rig.setCard(kPages);
    // echo ends each key with a line break, so counting breaks counts finished calls. Before the
    // first call the file is missing and the count is 0.
    const auto calls = [&] { return static_cast<int>(readFile(record).count('\n')); };
    rig.killWhen(calls, 5);
    ASSERT_LT(calls(), kPages);
    ASSERT_TRUE(rig.runToEnd());
    QMap<QString, int> arrivals;
    for (const QByteArray& line : readFile(record).split('\n'))
        if (!line.isEmpty())
            ++arrivals[QString::fromUtf8(line)];
    expectOncePerPage(arrivals, kPages, rig.log(), "command");
}

} // namespace
