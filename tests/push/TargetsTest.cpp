// The three targets against real peers on loopback: an HTTPS server answering each kind of reply,
// a private broker with TLS from the test's own CA and with a password file, and commands that
// record, hang and fail.
#include "PushTestKit.h"

#include "FakeClock.h"
#include "LocalBroker.h"
#include "TestCertificates.h"
#include "push/CommandDelivery.h"
#include "push/MqttDelivery.h"
#include "push/PushModule.h"
#include "push/WebhookDelivery.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <string_view>

using namespace Qt::StringLiterals;
using pushtest::attemptOnce;
using pushtest::page;
using Kind = PushOutcome::Kind;

namespace {

// The placeholders stand inside JSON string quotes, so the body stays valid only if the target
// escapes the values it fills in.
WebhookTarget webhookTo(const QString& url) {
    WebhookTarget t;
    t.url = url;
    t.headers = {{u"Content-Type"_s, u"application/json"_s}};
    t.body = u"{\"text\": \"{text}\", \"at\": \"{date} {time}\", \"call\": \"{call}\"}"_s;
    return t;
}

// Qt's TLS backend loaded first on a thread of its own, as the program does once its window has
// painted when a rule posts over https (and before the test's CA is trusted): the webhook's calls,
// made later on this thread, still trust what is trusted when they are made and check the name.
TEST(WebhookTarget, PreparedOnAnotherThreadTheServerIsStillChecked) {
    ASSERT_TRUE(preparePushModule().get());
    pushtest::WebhookServer server(true);
    // A port of 0 means the server never reported ready, for instance because openssl or python is
    // absent. The test is then skipped, not failed.
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    FakeClock clock;
    const struct {
        QString host;
        Kind kind;
    } cases[] = {{u"localhost"_s, Kind::Delivered}, {u"127.0.0.1"_s, Kind::Retry}};
    // Both hosts reach the same server. The certificate names "localhost", so the first is
    // delivered, while the address fails the name check and comes back as Retry with no request
    // logged.
    for (const auto& c : cases) {
        WebhookDelivery target(webhookTo(u"https://%1:%2/ok"_s.arg(c.host).arg(server.port)), {}, clock);
        const pushtest::AttemptResult r = attemptOnce(target, page(u"x"_s));
        ASSERT_TRUE(r.outcome) << c.host.toStdString();
        EXPECT_EQ(r.outcome->kind, c.kind) << c.host.toStdString();
    }
    EXPECT_EQ(server.requests().size(), 1) << "only the server whose certificate names it is reached";
}

TEST(WebhookTarget, EachReplyHasItsOutcome) {
    pushtest::WebhookServer server(true);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    // Retry-After is counted from the clock handed to the target, so a fake one lets the resulting
    // time be compared exactly.
    FakeClock clock;
    struct Case {
        const char* path;
        Kind kind;
        bool later; // no sooner than Retry-After
    };
    // Retry covers a busy server, a failing one and a connection dropped without a reply; Refused
    // is the answer to a 404. Of these replies just /busy names a time to wait for.
    const Case cases[] = {
        {"/ok", Kind::Delivered, false}, {"/busy", Kind::Retry, true}, {"/fail", Kind::Retry, false},
        {"/gone", Kind::Refused, false}, {"/drop", Kind::Retry, false},
    };
    for (const Case& c : cases) {
        WebhookDelivery target(webhookTo(server.url(QString::fromLatin1(c.path))), {}, clock);
        // Quotes, a backslash and a newline would break the JSON body if put in raw, and the
        // literal {text} would be filled a second time if the result were scanned again.
        const pushtest::AttemptResult r = attemptOnce(target, page(u"至急 \"quoted\" \\ {text}\nnext"_s));
        ASSERT_TRUE(r.outcome) << c.path;
        EXPECT_EQ(r.outcome->kind, c.kind) << c.path << ": " << r.outcome->detail.toStdString();
        // Holds for /drop as well: the request had gone out before the connection closed, so the
        // page may have arrived even though the outcome is Retry.
        EXPECT_TRUE(r.handedOver) << c.path;
        EXPECT_EQ(r.outcome->notBefore.isValid(), c.later) << c.path;
        if (std::string_view(c.path) == "/drop") {
            EXPECT_TRUE(r.outcome->detail.contains(u"closed before an answer"_s)) << r.outcome->detail.toStdString();
        }
        if (c.later) {
            // The delay of 120 seconds is added to the clock's time, so a clock at 10:00:00 gives
            // 10:02:00.
            EXPECT_EQ(r.outcome->notBefore, clock.now().addSecs(120));
        }
    }
    // The log is written by another process and can lag behind the replies, so the count is waited
    // for before it is asserted.
    EXPECT_TRUE(pushtest::runUntil([&] { return server.requests().size() == 5; }, 5000));
    const QList<QJsonObject> requests = server.requests();
    ASSERT_EQ(requests.size(), 5) << "each attempt sent once";
    // Attempts run one after another, so the first logged request is the one to /ok.
    const QJsonObject body = QJsonDocument::fromJson(requests.front().value(u"body").toString().toUtf8()).object();
    EXPECT_EQ(body.value(u"text").toString(), u"至急 \"quoted\" \\ {text}\nnext"_s);
    EXPECT_EQ(body.value(u"at").toString(), u"2026-12-20 18:45"_s);
    // This target was built without a token, and then the header must be absent, not present with
    // an empty value.
    EXPECT_TRUE(requests.front().value(u"headers").toObject().value(u"Authorization").isUndefined());
    // The 404's reply is kept with the refusal.
    WebhookDelivery gone(webhookTo(server.url(u"/gone"_s)), {}, clock);
    // Runs after the count of five was checked, because this attempt adds a sixth request to the
    // same log.
    EXPECT_TRUE(attemptOnce(gone, page(u"x"_s)).outcome->detail.contains(u"404"_s));
}

TEST(WebhookTarget, SendsTheKeyringsTokenAsBearer) {
    pushtest::WebhookServer server(false); // plain http:// to loopback
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    FakeClock clock;
    // The second argument is the bare token; the target itself puts "Bearer " in front of it.
    WebhookDelivery target(webhookTo(server.url(u"/ok"_s)), u"s3cret"_s, clock);
    ASSERT_EQ(attemptOnce(target, page(u"x"_s)).outcome->kind, Kind::Delivered);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().value(u"headers").toObject().value(u"Authorization").toString(),
              u"Bearer s3cret"_s);
}

TEST(WebhookTarget, ChecksTheCertificateAgainstTheHostName) {
    pushtest::WebhookServer server(true);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    FakeClock clock;
    // The certificate is for "localhost", not for the address.
    WebhookDelivery target(webhookTo(u"https://127.0.0.1:%1/ok"_s.arg(server.port)), {}, clock);
    const pushtest::AttemptResult r = attemptOnce(target, page(u"x"_s));
    ASSERT_TRUE(r.outcome);
    EXPECT_EQ(r.outcome->kind, Kind::Retry);
    // The TLS handshake fails before any request is written, so the page does not count as handed
    // over and the server's log stays empty.
    EXPECT_FALSE(r.handedOver);
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing reached a server whose certificate failed";
}

// Calls the static outcomeOf() with replies made by hand, so status codes and header forms are
// covered without a server or any waiting.
TEST(WebhookTarget, RetryAfterAsADate) {
    const QDateTime now = QDateTime(QDate(2026, 12, 20), QTime(10, 0), QTimeZone::utc());
    HttpReply reply;
    reply.status = 503;
    reply.retryAfter = "Sun, 20 Dec 2026 10:05:00 GMT";
    // 10:05:00 GMT is five minutes after `now`, hence 300 seconds.
    EXPECT_EQ(WebhookDelivery::outcomeOf(reply, now).notBefore, now.addSecs(300));
    reply.retryAfter = "soon";
    // A value that cannot be read as a time leaves `notBefore` invalid, so the reply sets no
    // earliest time.
    EXPECT_FALSE(WebhookDelivery::outcomeOf(reply, now).notBefore.isValid());
    // 408 is a request timeout, so it is retried although it is in the 4xx range. A redirect such
    // as 301 is refused, so a webhook that has moved ends in a refusal and not in repeated
    // attempts.
    reply.status = 408;
    EXPECT_EQ(WebhookDelivery::outcomeOf(reply, now).kind, Kind::Retry);
    reply.status = 301;
    EXPECT_EQ(WebhookDelivery::outcomeOf(reply, now).kind, Kind::Refused);
}

// The host is a name because the test certificate is issued for "localhost"; tests that want a
// name mismatch replace it with the address. TLS, user and CA file are left for the caller to set.
MqttTarget brokerTarget(quint16 port) {
    MqttTarget t;
    t.host = u"localhost"_s;
    t.port = port;
    t.topic = u"vorlix/{station}/{call}"_s;
    return t;
}

// Checks the subscriber's first line, which holds the topic, a blank and the payload, as in
// `vorlix/station1/B {...}`. The split is at the first blank, which works because these topics
// contain none while the JSON may. A failed ASSERT here leaves just this helper, and the calling
// test goes on.
void expectPublished(LocalBroker::Subscriber& sub, const PageFields& p) {
    ASSERT_TRUE(sub.waitFor(1, 5000));
    const QByteArray line = sub.lines().front();
    const qsizetype blank = line.indexOf(' ');
    EXPECT_EQ(line.left(blank), "vorlix/station1/" + p.call.toUtf8());
    const QJsonObject payload = QJsonDocument::fromJson(line.mid(blank + 1)).object();
    EXPECT_EQ(payload.value(u"text").toString(), p.text);
    EXPECT_EQ(payload.value(u"station").toString(), u"station1"_s);
    EXPECT_EQ(payload.value(u"key").toString(), p.key.text());
}

TEST(MqttTarget, PublishesOverTlsFromTheTestsCa) {
    TestCertificates& ca = TestCertificates::shared();
    if (!LocalBroker::available() || !ca.ok())
        GTEST_SKIP() << "no mosquitto or openssl";
    LocalBroker broker({ca.certFile(u"localhost"_s), ca.keyFile(u"localhost"_s), {}, {}});
    ASSERT_TRUE(broker.ok()) << broker.startError().toStdString();
    // Subscribes before anything is published, since a broker passes an ordinary message on to
    // those subscribed at that moment.
    auto sub = broker.subscribe(u"vorlix/#"_s);
    MqttTarget t = brokerTarget(broker.port());
    t.tls = true;
    t.caFile = ca.caFile();
    MqttDelivery target(t, {});
    const PageFields p = page(u"火事 \"です\""_s, u"B"_s);
    const pushtest::AttemptResult r = attemptOnce(target, p);
    ASSERT_TRUE(r.outcome);
    EXPECT_EQ(r.outcome->kind, Kind::Delivered) << r.outcome->detail.toStdString();
    EXPECT_TRUE(r.handedOver);
    expectPublished(*sub, p);

    // The same broker, its certificate not trusted: the system's store has no test CA.
    t.caFile.clear();
    MqttDelivery untrusted(t, {});
    const pushtest::AttemptResult refused = attemptOnce(untrusted, p);
    ASSERT_TRUE(refused.outcome);
    // A certificate that fails is Retry, not Refused, and the page is not handed over, because the
    // connection never gets as far as publishing.
    EXPECT_EQ(refused.outcome->kind, Kind::Retry);
    EXPECT_FALSE(refused.handedOver);
    // And one whose certificate names another host.
    t.caFile = ca.caFile();
    t.host = u"127.0.0.1"_s;
    MqttDelivery otherName(t, {});
    EXPECT_EQ(attemptOnce(otherName, p).outcome->kind, Kind::Retry);
    // Still the one line from the first attempt: neither of the two failed connections published
    // anything.
    EXPECT_EQ(sub->lines().size(), 1);
}

TEST(MqttTarget, LogsInWithThePassword) {
    if (!LocalBroker::available())
        GTEST_SKIP() << "no mosquitto";
    LocalBroker broker({{}, {}, u"station1"_s, u"pa ss"_s});
    ASSERT_TRUE(broker.ok()) << broker.startError().toStdString();
    auto sub = broker.subscribe(u"vorlix/#"_s);
    MqttTarget t = brokerTarget(broker.port());
    t.user = u"station1"_s;
    const PageFields p = page(u"hello"_s);
    // The user name is right and just the password differs, so the broker's answer depends on the
    // password alone.
    MqttDelivery wrong(t, u"nope"_s);
    const pushtest::AttemptResult refused = attemptOnce(wrong, p);
    ASSERT_TRUE(refused.outcome);
    // A rejected login is reported as Retry; the word "refused" in the detail is text for the
    // reader and not the Refused kind.
    EXPECT_EQ(refused.outcome->kind, Kind::Retry);
    EXPECT_TRUE(refused.outcome->detail.contains(u"refused"_s)) << refused.outcome->detail.toStdString();
    MqttDelivery right(t, u"pa ss"_s);
    const pushtest::AttemptResult r = attemptOnce(right, p);
    EXPECT_EQ(r.outcome->kind, Kind::Delivered) << r.outcome->detail.toStdString();
    expectPublished(*sub, p);
    // The connection is kept for the next page.
    const pushtest::AttemptResult again = attemptOnce(right, page(u"second"_s, u"C"_s, 8));
    EXPECT_EQ(again.outcome->kind, Kind::Delivered);
    // The subscriber's lines add up, so the second page is there once the count reaches 2.
    EXPECT_TRUE(sub->waitFor(2, 5000));
}

TEST(MqttTarget, ABrokerThatIsDownIsTriedAgain) {
    MqttDelivery target(brokerTarget(1), {}); // nothing listens on port 1
    const pushtest::AttemptResult r = attemptOnce(target, page(u"x"_s));
    ASSERT_TRUE(r.outcome);
    EXPECT_EQ(r.outcome->kind, Kind::Retry);
    // No connection was made, so the page cannot have been handed over.
    EXPECT_FALSE(r.handedOver);
}

// A python program that writes its arguments and its VORLIX_ environment to a file.
CommandTarget recorder(const QString& file, QStringList args) {
    // With `-c`, sys.argv[1] is the output file and the caller's arguments start at sys.argv[2].
    // The file is opened for appending, so several runs add one line each. The 0.2 s sleep lies
    // between `start` and `end`, which makes commands that overlap visible in their times.
    CommandTarget t;
    t.program = pushtest::python();
    t.args = QStringList{u"-c"_s,
                         u"import sys, os, json, time; t0 = time.time(); time.sleep(0.2); "
                         u"f = open(sys.argv[1], 'a'); f.write(json.dumps({'args': sys.argv[2:], "
                         u"'env': {k: v for k, v in os.environ.items() if k.startswith('VORLIX_')}, "
                         u"'start': t0, 'end': time.time()}) + '\\n')"_s,
                         file} +
             args;
    return t;
}

// A file that was never created gives an empty list, so a command that did not run shows up as a
// wrong count.
QList<QJsonObject> records(const QString& file) {
    QList<QJsonObject> list;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                list.append(QJsonDocument::fromJson(line).object());
    return list;
}

TEST(CommandTarget, GetsArgumentsUntouchedAndThePageInItsEnvironment) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"calls.jsonl"_s);
    CommandTurns turns;
    // Each piece would do something if a shell saw it: command substitution, a second command,
    // quotes that end an argument. The text neither starts nor ends with whitespace, so trimmed()
    // below leaves it whole.
    const QString hostile = u"$(touch pwned) `id` ; rm -rf / \"q\" 'a' \\ {text} \n 至急"_s;
    CommandDelivery target(recorder(file, {u"--text"_s, u"{text}"_s, u"{call}-{number}"_s}), turns);
    const pushtest::AttemptResult r = attemptOnce(target, page(hostile, u"C"_s, 42));
    ASSERT_TRUE(r.outcome);
    EXPECT_EQ(r.outcome->kind, Kind::Delivered) << r.outcome->detail.toStdString();
    EXPECT_TRUE(r.handedOver);
    const QList<QJsonObject> calls = records(file);
    ASSERT_EQ(calls.size(), 1);
    // Templates are filled per argument and not split afterwards: `{call}-{number}` becomes
    // "C-42", and the hostile text stays one argument despite its blanks and newline.
    EXPECT_EQ(calls[0].value(u"args").toArray(),
              QJsonArray({u"--text"_s, hostile.trimmed(), u"C-42"_s}));
    const QJsonObject env = calls[0].value(u"env").toObject();
    EXPECT_EQ(env.value(u"VORLIX_TEXT").toString(), hostile.trimmed());
    EXPECT_EQ(env.value(u"VORLIX_CALL").toString(), u"C"_s);
    EXPECT_EQ(env.value(u"VORLIX_NUMBER").toString(), u"42"_s);
    EXPECT_EQ(env.value(u"VORLIX_DATE").toString(), u"2026-12-20"_s);
    EXPECT_EQ(env.value(u"VORLIX_STATION").toString(), u"station1"_s);
    // A shell would have run `touch pwned` in the working directory, which the command inherits
    // from the test.
    EXPECT_FALSE(QFile::exists(u"pwned"_s));
}

TEST(CommandTarget, FailuresAreTriedAgain) {
    CommandTurns turns;
    struct Case {
        const char* what;
        CommandTarget target;
        const char* detail;
    };
    // The command sleeps for 60 s while attemptOnce() below waits 10 s, so an outcome can only
    // come from the target's own limit ending it.
    CommandTarget hangs{u"/bin/sleep"_s, {u"60"_s}, 1};
    const Case cases[] = {
        {"exits 1", {u"/bin/sh"_s, {u"-c"_s, u"echo broken; exit 1"_s}, 30}, "exit 1: broken"},
        {"hangs past its limit", hangs, "killed"},
        {"cannot start", {u"/nonexistent/program"_s, {}, 30}, "cannot start"},
    };
    // The cases share `turns`, so a command that failed, was killed or never started has to give
    // its turn back, or the next case would get no outcome.
    for (const Case& c : cases) {
        CommandDelivery target(c.target, turns);
        const pushtest::AttemptResult r = attemptOnce(target, page(u"x"_s), 10000);
        ASSERT_TRUE(r.outcome) << c.what;
        EXPECT_EQ(r.outcome->kind, Kind::Retry) << c.what;
        EXPECT_TRUE(r.outcome->detail.contains(QString::fromUtf8(c.detail))) << c.what << ": " << r.outcome->detail.toStdString();
    }
}

TEST(CommandTarget, RunsOneCommandAtATime) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"calls.jsonl"_s);
    // Commands take turns through this shared object; the two deliveries have nothing else in
    // common but the output file.
    CommandTurns turns;
    CommandDelivery a(recorder(file, {u"a"_s}), turns);
    CommandDelivery b(recorder(file, {u"b"_s}), turns);
    int done = 0;
    for (CommandDelivery* t : {&a, &b})
        QObject::connect(t, &PushTarget::finished, [&](const PushOutcome& o) {
            EXPECT_EQ(o.kind, Kind::Delivered);
            ++done;
        });
    a.attempt(page(u"x"_s));
    // Started without waiting for `a`, so both attempts are pending at once when the event loop
    // starts to run.
    b.attempt(page(u"y"_s));
    ASSERT_TRUE(pushtest::runUntil([&] { return done == 2; }, 10000));
    const QList<QJsonObject> calls = records(file);
    ASSERT_EQ(calls.size(), 2);
    // Each line is written as its command ends, so the file is in order of completion. Run in
    // turn, the times might be 0.0 to 0.2 and 0.3 to 0.5, and 0.2 <= 0.3 holds; side by side, the
    // second start would be near 0.0 and the check would fail.
    EXPECT_LE(calls[0].value(u"end").toDouble(), calls[1].value(u"start").toDouble()) << "the two ran side by side";
}

} // namespace
