// Webhooks whose address is their secret: the rule's URL keeps "{secret}", the secret stays in the
// keyring and is put in only for the request, one encoded segment, and never reaches the rules file,
// mail.log, failed/ or an answer. A rule without its secret holds its deliveries.
#include "PushTestKit.h"

#include "CardMessage.h"
#include "FakeClock.h"
#include "FakeSecretStore.h"
#include "NoticeRecorder.h"
#include "push/ForwardRules.h"
#include "push/PushForwarder.h"
#include "push/UrlSecret.h"
#include "push/WebhookDelivery.h"
#include "store/MessageRecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <vector>

using namespace Qt::StringLiterals;
using Kind = PushOutcome::Kind;

namespace {

TEST(UrlSecret, SplitsThePastedChatAddresses) {
    struct Case {
        QString pasted;
        QString url; // empty: not split
        QString secret;
    };
    const Case cases[] = {
        {u"https://chat.example.jp/api/webhooks/1234/AbC-d_E"_s,
         u"https://chat.example.jp/api/webhooks/1234/{secret}"_s, u"AbC-d_E"_s},
        {u" https://chat.example.jp/api/v10/webhooks/1234/tok/slack?wait=true "_s,
         u"https://chat.example.jp/api/v10/webhooks/1234/{secret}/slack?wait=true"_s, u"tok"_s},
        {u"https://hooks.example.jp/services/T0AB/B0CD/XyZ123"_s,
         u"https://hooks.example.jp/services/T0AB/B0CD/{secret}"_s, u"XyZ123"_s},
        {u"https://hooks.example.jp/services/T0AB/B0CD/XyZ123/"_s,
         u"https://hooks.example.jp/services/T0AB/B0CD/{secret}/"_s, u"XyZ123"_s},
        // An encoded secret is kept decoded; filling it encodes it again.
        {u"http://127.0.0.1:8080/api/webhooks/9/a%2Fb%20c"_s,
         u"http://127.0.0.1:8080/api/webhooks/9/{secret}"_s, u"a/b c"_s},
        // Not of the two forms, or already in the safe form: left alone.
        {u"https://hooks.example.jp/x"_s, {}, {}},
        {u"https://chat.example.jp/api/webhooks/1234"_s, {}, {}},
        {u"https://chat.example.jp/api/webhooks//tok"_s, {}, {}},
        {u"https://chat.example.jp/api/webhooks/1234/{secret}"_s, {}, {}},
        {u"https://hooks.example.jp/services/T/B/X/more"_s, {}, {}},
        {u"ftp://hooks.example.jp/services/T/B/X"_s, {}, {}},
        {u"api/webhooks/1/tok"_s, {}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<urlsecret::Split> s = urlsecret::split(c.pasted);
        ASSERT_EQ(s.has_value(), !c.url.isEmpty()) << c.pasted.toStdString();
        if (!s)
            continue;
        EXPECT_EQ(s->url, c.url) << c.pasted.toStdString();
        EXPECT_EQ(s->secret, c.secret) << c.pasted.toStdString();
        EXPECT_TRUE(forwardrules::problemOf([&] {
                        ForwardRule r;
                        r.name = u"r"_s;
                        r.webhook.url = s->url;
                        return r;
                    }())
                        .isEmpty())
            << "the placeholder form is a rule's URL: " << s->url.toStdString();
        EXPECT_EQ(urlsecret::formOf(s->url), s->form);
        EXPECT_EQ(s->form,
                  s->url.contains(u"/services/"_s) ? urlsecret::Form::Services : urlsecret::Form::Webhooks);
        // Filled again, it is the address that was pasted.
        EXPECT_EQ(QUrl(urlsecret::fill(s->url, s->secret)), QUrl(c.pasted.trimmed()))
            << c.pasted.toStdString();
    }
}

TEST(UrlSecret, FilledAsOneSegmentAndMaskedWhereverItIsQuoted) {
    const QString hostile = u"a/b?c#d%e f&g=h+秘密"_s;
    const QString filled = urlsecret::fill(u"https://h.example/api/webhooks/1/{secret}?wait=true"_s, hostile);
    const QUrl url(filled, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << filled.toStdString();
    EXPECT_EQ(url.host(), u"h.example"_s);
    EXPECT_EQ(url.query(), u"wait=true"_s) << "the secret cannot add to the query";
    EXPECT_FALSE(url.hasFragment());
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/');
    ASSERT_EQ(segments.size(), 5) << "the secret cannot add path segments: " << filled.toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[4].toLatin1()), hostile);

    // However an error or a reply quotes it: as it is, encoded (in either case of the hex digits).
    const QString quoted = u"Error transferring "_s + filled + u" - "_s + hostile + u" "_s + filled.toLower();
    const QString masked = urlsecret::masked(quoted, hostile);
    EXPECT_FALSE(masked.contains(hostile));
    EXPECT_FALSE(masked.contains(QString::fromLatin1(QUrl::toPercentEncoding(hostile)), Qt::CaseInsensitive))
        << masked.toStdString();
    EXPECT_TRUE(masked.startsWith(u"Error transferring https://h.example/api/webhooks/1/***?wait=true"_s))
        << masked.toStdString();
    EXPECT_EQ(urlsecret::masked(u"HTTP 200"_s, {}), u"HTTP 200"_s);
}

TEST(UrlSecret, TheRulesFileTakesThePlaceholderOnlyInThePathOrTheQuery) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://chat.example.jp/api/webhooks/1/{secret}", true},
        {"https://chat.example.jp/{secret}/send", true},
        {"https://gotify.example.jp/message?token={secret}", true},
        {"https://{secret}@chat.example.jp/x", false},
        {"https://{secret}.example.jp/x", false},
        {"https://chat.example.jp:{secret}/x", false},
        {"https://chat.example.jp/x#{secret}", false},
        {"https://chat.example.jp/{secret}/{bad}", false}, // other braces are no part of an address
    };
    for (const Case& c : cases) {
        const QByteArray file = R"({"rules": [{"name": "chat", "target": {"kind": "webhook", "url": ")" +
                                QByteArray(c.url) + "\"}}]}";
        const forwardrules::Parsed p = forwardrules::parse(file);
        EXPECT_EQ(p.ok, c.ok) << c.url << ": " << p.errorText().toStdString();
        if (!p.ok) {
            EXPECT_EQ(p.line, 1);
            EXPECT_TRUE(p.reason.contains(u"url"_s)) << p.reason.toStdString();
        }
    }
    const forwardrules::Parsed host = forwardrules::parse(
        R"({"rules": [{"name": "chat", "target": {"kind": "webhook", "url": "https://{secret}.example.jp/x"}}]})");
    EXPECT_TRUE(host.reason.contains(u"\"{secret}\" can stand only in the path or the query"_s))
        << host.reason.toStdString();
}

WebhookTarget chatHook(const QString& url) {
    WebhookTarget t;
    t.url = url;
    t.headers = {{u"Content-Type"_s, u"application/json"_s}};
    t.body = u"{\"content\": \"{text}\"}"_s;
    return t;
}

TEST(WebhookSecretInUrl, GoesToTheFilledAddressAndItsAnswerHidesTheSecret) {
    pushtest::WebhookServer server(true);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    FakeClock clock;
    const QString secret = u"tok/en?x#y z"_s;
    const QString encoded = u"tok%2Fen%3Fx%23y%20z"_s;

    WebhookDelivery ok(chatHook(server.url(u"/api/webhooks/42/{secret}"_s)), secret, clock);
    const pushtest::AttemptResult delivered = pushtest::attemptOnce(ok, pushtest::page(u"至急"_s));
    ASSERT_TRUE(delivered.outcome);
    EXPECT_EQ(delivered.outcome->kind, Kind::Delivered) << delivered.outcome->detail.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject request = server.requests().front();
    EXPECT_EQ(request.value(u"path").toString(), u"/api/webhooks/42/"_s + encoded);
    EXPECT_TRUE(request.value(u"headers").toObject().value(u"Authorization").isUndefined())
        << "the URL's secret goes in the URL alone";

    // The server's 404 quotes the path, and so the secret: the refusal (for the log and failed/) does not.
    WebhookDelivery refused(chatHook(server.url(u"/gone/{secret}"_s)), secret, clock);
    const pushtest::AttemptResult gone = pushtest::attemptOnce(refused, pushtest::page(u"至急"_s));
    ASSERT_TRUE(gone.outcome);
    EXPECT_EQ(gone.outcome->kind, Kind::Refused);
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().back().value(u"path").toString(), u"/gone/"_s + encoded);
    EXPECT_TRUE(gone.outcome->detail.contains(u"HTTP 404 answer of /gone/***"_s))
        << gone.outcome->detail.toStdString();
    EXPECT_FALSE(gone.outcome->detail.contains(u"tok"_s)) << gone.outcome->detail.toStdString();

    // A hand-written address with its token in it goes as written; the answer hides that token too.
    WebhookDelivery literal(chatHook(server.url(u"/services/T1/B2/LiteralTok"_s)), {}, clock);
    const pushtest::AttemptResult asWritten = pushtest::attemptOnce(literal, pushtest::page(u"至急"_s));
    ASSERT_TRUE(asWritten.outcome);
    EXPECT_EQ(asWritten.outcome->kind, Kind::Delivered);
    EXPECT_EQ(server.requests().back().value(u"path").toString(), u"/services/T1/B2/LiteralTok"_s);
    EXPECT_EQ(asWritten.outcome->detail, u"HTTP 200 answer of /services/T1/B2/***"_s);

    // Without its secret nothing goes.
    WebhookDelivery none(chatHook(server.url(u"/api/webhooks/42/{secret}"_s)), {}, clock);
    const pushtest::AttemptResult missing = pushtest::attemptOnce(none, pushtest::page(u"至急"_s));
    ASSERT_TRUE(missing.outcome);
    EXPECT_NE(missing.outcome->kind, Kind::Delivered);
    EXPECT_EQ(missing.outcome->detail, WebhookDelivery::kNoSecret);
    EXPECT_FALSE(missing.handedOver);
    EXPECT_EQ(server.requests().size(), 3);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under `folder`, its name and contents, as one text to search.
QByteArray everything(const QString& folder) {
    QByteArray all;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        all += path.toUtf8() + '\n' + readFile(path) + '\n';
    }
    return all;
}

TEST(WebhookSecretInUrl, ARuleWithoutItsSecretHoldsItsDeliveriesUntilTheKeyringHasIt) {
    pushtest::WebhookServer server(true);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    QTemporaryDir dir;
    const QString rulesFile = dir.filePath(u"forward.json"_s);
    const QString outbox = dir.filePath(u"outbox"_s);
    const QString secret = u"Zq9-secret_Tok"_s;
    const QString refusedSecret = u"Rf7-other_Tok"_s;
    // Two rules in the safe form (one whose server refuses, and quotes the path it was asked for), one
    // hand-written with its secret in the address: that one goes as written.
    const QByteArray rules =
        "{\"rules\": [\n"
        "{\"name\": \"chat\", \"target\": {\"kind\": \"webhook\", \"url\": \"" +
        server.url(u"/api/webhooks/42/{secret}"_s).toUtf8() +
        "\", \"headers\": {\"Content-Type\": \"application/json\"}, \"body\": \"{\\\"content\\\": "
        "\\\"{text}\\\"}\"}},\n"
        "{\"name\": \"refused\", \"target\": {\"kind\": \"webhook\", \"url\": \"" +
        server.url(u"/gone/{secret}"_s).toUtf8() +
        "\"}},\n"
        "{\"name\": \"literal\", \"target\": {\"kind\": \"webhook\", \"url\": \"" +
        server.url(u"/services/T1/B2/handwritten"_s).toUtf8() + "\"}}\n]}";
    {
        QFile f(rulesFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rules);
    }
    FakeClock clock;
    FakeSecretStore secrets;
    NoticeRecorder notices;
    secrets.secrets.insert(u"forward:refused"_s, refusedSecret);
    PushForwarder forwarder({rulesFile, outbox, u"station1"_s, 48, std::chrono::milliseconds(50)}, clock,
                            secrets, notices);
    forwarder.cardAtStart({});
    const std::vector<MessageRecord> now{testsupport::cardMessage(3, u"至急 来てください"_s)};
    forwarder.cardExamined(now);
    ASSERT_TRUE(pushtest::runUntil([&] { return forwarder.idle(); }, 20000));
    const QString log = QString::fromUtf8(readFile(QDir(outbox).filePath(u"mail.log"_s)));

    ASSERT_EQ(server.requests().size(), 2) << log.toStdString();
    QStringList paths;
    for (const QJsonObject& r : server.requests())
        paths << r.value(u"path").toString();
    paths.sort();
    EXPECT_EQ(paths, (QStringList{u"/gone/"_s + refusedSecret, u"/services/T1/B2/handwritten"_s}));
    // The refusal is in failed/ with the server's answer, the secret masked in it.
    const QDir failed(QDir(outbox).filePath(u"failed"_s));
    const QStringList failedEntries = failed.entryList({u"*.push"_s}, QDir::Files);
    ASSERT_EQ(failedEntries.size(), 1);
    const QByteArray failedEntry = readFile(failed.filePath(failedEntries[0]));
    EXPECT_TRUE(failedEntry.contains("\"rule\":\"refused\"")) << failedEntry.toStdString();
    EXPECT_TRUE(failedEntry.contains("HTTP 404 answer of /gone/***")) << failedEntry.toStdString();
    // Held: kept in the outbox and counted, not tried, not failed; the log says why.
    EXPECT_EQ(forwarder.waitingCount(), 1);
    EXPECT_EQ(QDir(outbox).entryList({u"*.push"_s}, QDir::Files).size(), 1);
    EXPECT_TRUE(
        log.contains(u"rule=chat holds its deliveries: its url needs {secret} and the keyring holds none "
                     u"under \"forward:chat\""_s))
        << log.toStdString();
    for (const QString& line : log.split(u'\n'))
        EXPECT_FALSE(line.contains(u"rule=chat page="_s) && line.contains(u"->"_s))
            << "an attempt: " << line.toStdString();

    // The editor files the secret and has the rules read again: the held page goes, once.
    secrets.secrets.insert(u"forward:chat"_s, secret);
    forwarder.reload();
    ASSERT_TRUE(pushtest::runUntil([&] { return forwarder.idle() && forwarder.waitingCount() == 0; }, 20000));
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().back().value(u"path").toString(), u"/api/webhooks/42/"_s + secret);
    EXPECT_TRUE(
        QString::fromUtf8(readFile(QDir(outbox).filePath(u"mail.log"_s))).contains(u"-> delivered"_s));

    // Nothing the program wrote holds a secret: the rules file, the log, the ledgers, the outbox, failed/.
    const QByteArray written = everything(dir.path());
    EXPECT_TRUE(written.contains("/gone/{secret}")) << "the rules file keeps the placeholder";
    EXPECT_FALSE(written.contains(secret.toUtf8())) << written.toStdString();
    EXPECT_FALSE(written.contains(refusedSecret.toUtf8())) << written.toStdString();
}

} // namespace
