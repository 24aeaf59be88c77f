// forward.json as users and scripts write it: the documented form read, unknown members kept
// through a save, and files the program must refuse, each with its line.
#include "push/ForwardRules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// In a raw string the backslashes reach the JSON text, where they escape the quotes inside body.
// The order and number of the rules matter: the first test reads them by index, and the file test
// counts three after a save.
const QByteArray kDocumented = R"({"rules": [
  {"name": "chat", "filter": {"call": "A", "keyword": "至急", "mailRequestsOnly": false},
   "target": {"kind": "webhook", "url": "https://hooks.example.jp/x", "method": "POST",
              "headers": {"Content-Type": "application/json"},
              "body": "{\"text\": \"{text}\", \"at\": \"{date} {time}\"}", "insecure": false}},
  {"name": "broker", "filter": {},
   "target": {"kind": "mqtt", "host": "mqtt.example.jp", "port": 8883, "tls": true, "caFile": "",
              "user": "station1", "topic": "vorlix/{station}/{call}", "qos": 1}},
  {"name": "script", "filter": {"call": "C"},
   "target": {"kind": "command", "program": "/usr/local/bin/on-page", "args": ["--text", "{text}"],
              "timeoutSeconds": 30}}
]})";

TEST(ForwardRules, ReadsTheDocumentedForm) {
    const forwardrules::Parsed p = forwardrules::parse(kDocumented);
    ASSERT_TRUE(p.ok) << p.errorText().toStdString();
    // Has to stop the test when it fails, since the rules are read by index below.
    ASSERT_EQ(p.rules.size(), 3);
    const ForwardRule& chat = p.rules[0];
    EXPECT_EQ(chat.name, u"chat"_s);
    EXPECT_EQ(chat.kind, ForwardRule::Kind::Webhook);
    EXPECT_EQ(chat.filter.call, u"A"_s);
    EXPECT_EQ(chat.filter.keyword, u"至急"_s);
    EXPECT_TRUE(chat.webhook.jsonBody());
    EXPECT_EQ(chat.webhook.body, u"{\"text\": \"{text}\", \"at\": \"{date} {time}\"}"_s);
    const ForwardRule& broker = p.rules[1];
    EXPECT_EQ(broker.kind, ForwardRule::Kind::Mqtt);
    EXPECT_EQ(broker.mqtt.port, 8883);
    EXPECT_TRUE(broker.mqtt.tls);
    EXPECT_EQ(broker.mqtt.user, u"station1"_s);
    // Placeholders in braces come through parsing as written; they are not filled in here.
    EXPECT_EQ(broker.mqtt.topic, u"vorlix/{station}/{call}"_s);
    const ForwardRule& script = p.rules[2];
    EXPECT_EQ(script.kind, ForwardRule::Kind::Command);
    EXPECT_EQ(script.command.args, (QStringList{u"--text"_s, u"{text}"_s}));
    EXPECT_EQ(script.command.timeoutSeconds, 30);
}

TEST(ForwardRules, DefaultsOfMembersLeftOut) {
    const forwardrules::Parsed p = forwardrules::parse(R"({"rules": [
      {"name": "m", "target": {"kind": "mqtt", "host": "h", "tls": true}},
      {"name": "c", "target": {"kind": "command", "program": "/bin/true"}}]})");
    ASSERT_TRUE(p.ok) << p.errorText().toStdString();
    // The rule names no port but sets tls, and gets 8883, the registered port for MQTT over TLS.
    // Neither rule has a filter, so that member may be left out as well.
    EXPECT_EQ(p.rules[0].mqtt.port, 8883);
    EXPECT_EQ(p.rules[0].mqtt.topic, u"vorlix/{call}"_s);
    EXPECT_EQ(p.rules[0].mqtt.qos, 1);
    EXPECT_TRUE(p.rules[0].mqtt.user.isEmpty());
    EXPECT_EQ(p.rules[1].command.timeoutSeconds, 30);
    // Even the list of rules may be missing: an empty object is a valid file.
    EXPECT_TRUE(forwardrules::parse("{}").ok);
}

TEST(ForwardRules, UnknownMembersSurviveASave) {
    // Holds one unknown member at each level: version at the top, comment in the rule, later in
    // the filter and retries in the target.
    const QByteArray withExtras = R"({"version": 3, "rules": [
      {"name": "chat", "comment": "for the team", "filter": {"call": "B", "later": [1, 2]},
       "target": {"kind": "webhook", "url": "https://h.example/x", "retries": 5}}]})";
    forwardrules::Parsed p = forwardrules::parse(withExtras);
    ASSERT_TRUE(p.ok) << p.errorText().toStdString();
    p.rules[0].filter.call = u"C"_s; // an edit
    // serialize gets just the rules and rawTop, so the unknown members of a rule, its filter and
    // its target have to travel inside the rule, while those of the top level come from rawTop. A
    // caller that builds fresh rules instead of editing the parsed ones would lose them.
    const QByteArray written = forwardrules::serialize(p.rules, p.rawTop);
    const QJsonObject top = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(top.value(u"version").toInt(), 3);
    const QJsonObject rule = top.value(u"rules").toArray().at(0).toObject();
    EXPECT_EQ(rule.value(u"comment").toString(), u"for the team"_s);
    EXPECT_EQ(rule.value(u"filter").toObject().value(u"later").toArray().size(), 2);
    // The edited value must win over the B that was read, so known members are written from the
    // fields and not copied from the old text.
    EXPECT_EQ(rule.value(u"filter").toObject().value(u"call").toString(), u"C"_s);
    EXPECT_EQ(rule.value(u"target").toObject().value(u"retries").toInt(), 5);
    // And what was written reads back as the same rules.
    const forwardrules::Parsed again = forwardrules::parse(written);
    ASSERT_TRUE(again.ok) << again.errorText().toStdString();
    // Compared byte for byte: saving a file that was just loaded and not edited must not change
    // it.
    EXPECT_EQ(forwardrules::serialize(again.rules, again.rawTop), written);
}

TEST(ForwardRules, RefusesWithLineAndReason) {
    struct Case {
        const char* what;
        QByteArray text;
        // Counted from 1, and meant to be the line of the faulty value rather than that of the
        // rule around it.
        int line;
        const char* reason; // a part of the reason
    };
    const Case cases[] = {
        {"cut short", "{\"rules\": [\n  {\"name\": \"a\",\n", 3, ""},
        {"trailing comma", "{\"rules\": [\n{\"name\": \"a\", \"target\": {\"kind\": \"command\", \"program\": \"x\"}},\n]}", 3, ""},
        {"not an object", "[1, 2]", 1, "one object"},
        {"rules not a list", "{\n\"rules\": {}}", 2, "must be a list"},
        {"rule without a name", "{\"rules\": [\n{\"target\": {\"kind\": \"command\", \"program\": \"x\"}}]}", 2, "\"name\""},
        {"unknown kind", "{\"rules\": [\n{\"name\": \"a\",\n \"target\": {\"kind\": \"pigeon\"}}]}", 3, "\"kind\""},
        {"bad call", "{\"rules\": [\n{\"name\": \"a\",\n \"filter\":\n {\"call\": \"D\"}, \"target\": {}}]}", 4, "\"call\""},
        {"plain http to another host",
         "{\"rules\": [{\"name\": \"w\", \"target\": {\"kind\": \"webhook\",\n \"url\": \"http://hooks.example.jp/x\"}}]}", 2,
         "insecure"},
        {"a url that is not one", "{\"rules\": [{\"name\": \"w\", \"target\": {\"kind\": \"webhook\", \"url\": \"ftp://x/\"}}]}", 1,
         "\"url\""},
        {"qos 0 has no PUBACK",
         "{\"rules\": [{\"name\": \"m\", \"target\": {\"kind\": \"mqtt\", \"host\": \"h\",\n\"qos\": 0}}]}", 2, "\"qos\""},
        {"port out of range", "{\"rules\": [{\"name\": \"m\", \"target\": {\"kind\": \"mqtt\", \"host\": \"h\", \"port\": 70000}}]}", 1,
         "\"port\""},
        {"wildcard in topic",
         "{\"rules\": [{\"name\": \"m\", \"target\": {\"kind\": \"mqtt\", \"host\": \"h\", \"topic\": \"a/#\"}}]}", 1, "wildcards"},
        {"args not strings",
         "{\"rules\": [{\"name\": \"c\", \"target\": {\"kind\": \"command\", \"program\": \"x\", \"args\": [1]}}]}", 1, "\"args\""},
        {"header with a line break",
         "{\"rules\": [{\"name\": \"w\", \"target\": {\"kind\": \"webhook\", \"url\": \"https://h/\",\n\"headers\": {\"X-A\": \"a\\r\\nInjected: 1\"}}}]}",
         2, "control character"},
        {"two rules of one name",
         "{\"rules\": [\n{\"name\": \"a\", \"target\": {\"kind\": \"command\", \"program\": \"x\"}},\n"
         "{\"name\": \"a\", \"target\": {\"kind\": \"command\", \"program\": \"y\"}}]}",
         3, "earlier rule"},
    };
    for (const Case& c : cases) {
        const forwardrules::Parsed p = forwardrules::parse(c.text);
        EXPECT_FALSE(p.ok) << c.what;
        // The line is checked apart from the reason, because a right message that points to the
        // wrong place would not help someone who edits the file by hand.
        EXPECT_EQ(p.line, c.line) << c.what << ": " << p.errorText().toStdString();
        EXPECT_TRUE(p.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << p.errorText().toStdString();
    }
}

TEST(ForwardRules, PlainHttpIsForThisComputerOrWhenAllowed) {
    // The loopback addresses of IPv4 and IPv6 and the name localhost, with and without a port.
    // Such requests do not leave the computer, so no insecure member is asked for.
    for (const char* url : {"http://127.0.0.1:8080/x", "http://localhost/x", "http://[::1]:9/x"}) {
        const QByteArray text = R"({"rules": [{"name": "w", "target": {"kind": "webhook", "url": ")" + QByteArray(url) + "\"}}]}";
        EXPECT_TRUE(forwardrules::parse(text).ok) << url;
    }
    // The same address is refused in the table above; the insecure member alone makes the
    // difference.
    EXPECT_TRUE(forwardrules::parse(R"({"rules": [{"name": "w", "target": {"kind": "webhook",
        "url": "http://hooks.example.jp/x", "insecure": true}}]})")
                    .ok);
}

TEST(ForwardRules, FileIsReadOnlyWhenItIsARegularFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(forwardrules::kFileName);
    // A missing file is told apart from a bad one: exists is false here, while the link below
    // exists but does not parse.
    EXPECT_FALSE(forwardrules::load(path).exists);
    QFile target(dir.filePath(u"elsewhere.json"_s));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(kDocumented);
    target.close();
    // The link leads to a file with valid content, so the refusal can only come from the path
    // being a link.
    ASSERT_TRUE(QFile::link(target.fileName(), path));
    const forwardrules::Loaded linked = forwardrules::load(path);
    EXPECT_TRUE(linked.exists);
    EXPECT_FALSE(linked.parsed.ok);
    // Removes the link and not the file it leads to, so that the save below starts from a free
    // path.
    QFile::remove(path);

    QString error;
    // The empty third argument stands for no unknown members at the top level, which the
    // documented form does not have.
    ASSERT_TRUE(forwardrules::save(path, forwardrules::parse(kDocumented).rules, {}, &error)) << error.toStdString();
    const forwardrules::Loaded saved = forwardrules::load(path);
    ASSERT_TRUE(saved.parsed.ok);
    EXPECT_EQ(saved.parsed.rules.size(), 3);
}

} // namespace
