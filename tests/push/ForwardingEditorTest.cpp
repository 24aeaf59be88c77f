// 転送設定 with real widgets: the rules of forward.json shown and saved back with what the program
// does not know, secrets filed in the keyring and never in the file (moved with a renamed rule,
// deleted with a removed one, also through the real Secret Service), presets, refusals, and the
// test button against a real server without touching the outbox.
#include "PushTestKit.h"

#include "FakeClock.h"
#include "FakeSecretStore.h"
#include "PrivateKeyring.h"
#include "PromptRecorder.h"
#include "RunUntil.h"
#include "editors/frmForwarding.h"
#include "platform/DesktopKeyring.h"
#include "push/ForwardRules.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Row 0 is "chat" and row 1 "broker" in the tests that use this. "comment" is a member the program
// does not know, and the broker gives no port, so the two show what the editor keeps and what it
// fills in by itself.
const QByteArray kRules = R"({"rules": [
  {"name": "chat", "comment": "team", "filter": {"call": "A"},
   "target": {"kind": "webhook", "url": "https://hooks.example.jp/x", "headers": {"Content-Type": "application/json"},
              "body": "{\"text\": \"{text}\"}"}},
  {"name": "broker", "target": {"kind": "mqtt", "host": "mqtt.example.jp", "tls": true, "user": "station1"}}
]})";

struct EditorRig {
    QTemporaryDir dir;
    FakeSecretStore secrets;
    // A pointer, so that a test can put the desktop's keyring in place of the fake. It must be set
    // before open(), which binds whatever it points to at that moment.
    SecretStore* keyring = &secrets; // the keyring the editor is given
    PromptRecorder prompts;
    FakeClock clock;
    int reloads = 0;
    // Last member, so the dialog goes first and does not outlive the fakes it was handed.
    std::unique_ptr<frmForwarding> editor;

    QString file() const { return dir.filePath(u"forward.json"_s); }
    void write(const QByteArray& bytes) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // show() does not block as exec() would, so the test keeps control and drives the widgets
    // itself. Each call builds a new dialog; a prompt raised while the file is read is already in
    // prompts when this returns.
    frmForwarding& open() {
        editor = std::make_unique<frmForwarding>(
            ForwardingEditorServices{file(), *keyring, prompts, clock, u"station1"_s, [this] {
                                         ++reloads;
                                         return forwardrules::load(file());
                                     }});
        editor->show();
        return *editor;
    }
};

TEST(ForwardingEditor, EditsTheRulesAndKeepsWhatItDoesNotKnow) {
    EditorRig rig;
    rig.write(kRules);
    frmForwarding& e = rig.open();
    ASSERT_EQ(e.lstRules->count(), 2);
    EXPECT_EQ(e.txtName->text(), u"chat"_s);
    EXPECT_EQ(e.cboCall->currentText(), u"A"_s);
    e.lstRules->setCurrentRow(1);
    EXPECT_EQ(e.cboKind->currentIndex(), 1);
    // Not in the file: 8883 is the usual port for MQTT over TLS, filled in because the rule has
    // "tls": true and names no port.
    EXPECT_EQ(e.spnPort->value(), 8883);
    EXPECT_EQ(e.txtUser->text(), u"station1"_s);
    // Typed on row 1 and left there: changing rows must keep unsaved edits and secrets, since the
    // one OK below has to store those of both rules.
    QTest::keyClicks(e.txtPassword, u"broker pw"_s);

    e.lstRules->setCurrentRow(0);
    e.cboCall->setCurrentIndex(2); // B
    QTest::keyClicks(e.txtToken, u"tok-1"_s);
    QTest::mouseClick(e.cmdOk, Qt::LeftButton);
    // The message after << is evaluated only when the check fails, so front() is not reached on an
    // empty list. The other tests lean on this as well.
    EXPECT_TRUE(rig.prompts.shown.empty()) << rig.prompts.shown.front().text.toStdString();
    EXPECT_EQ(rig.reloads, 1);

    const QByteArray saved = rig.read();
    EXPECT_FALSE(saved.contains("tok-1")) << "a secret reached the file";
    EXPECT_FALSE(saved.contains("broker pw"));
    const QJsonArray rules = QJsonDocument::fromJson(saved).object().value(u"rules").toArray();
    EXPECT_EQ(rules.at(0).toObject().value(u"comment").toString(), u"team"_s);
    EXPECT_EQ(rules.at(0).toObject().value(u"filter").toObject().value(u"call").toString(), u"B"_s);
    EXPECT_EQ(rig.secrets.secrets.value(u"forward:chat"_s), u"tok-1"_s);
    EXPECT_EQ(rig.secrets.secrets.value(u"forward:broker"_s), u"broker pw"_s);
}

// Only for failure messages. QMap runs in key order, so the text is stable: "forward:broker=broker
// pw, forward:chat=chat tok".
std::string entries(const QMap<QString, QString>& secrets) {
    QStringList all;
    for (auto i = secrets.cbegin(); i != secrets.cend(); ++i)
        all << i.key() + u'=' + i.value();
    return all.join(u", ").toStdString();
}

// Selecting the row loads its rule into the boxes, and selectAll() makes the typed name replace
// the old one instead of being added to it. Keys go in one by one, so the rule passes through each
// partial name, and the keyring must follow the name at OK, not these.
void renameRule(frmForwarding& e, int row, const QString& name) {
    e.lstRules->setCurrentRow(row);
    e.txtName->selectAll();
    QTest::keyClicks(e.txtName, name);
}

// What OK leaves in the keyring after rules are removed and renamed through the editor, and what
// Cancel leaves (nothing changed). The mail password's entry beside them is never touched.
TEST(ForwardingEditor, RemovedAndRenamedRulesTakeTheirSecretsAlong) {
    using Secrets = QMap<QString, QString>;
    // Does not begin with "forward:", so no rule's rename or removal may reach it; it appears in
    // every expected result.
    const QString mail = u"smtp:taro@smtp.example.jp"_s;
    const Secrets before{{u"forward:chat"_s, u"chat tok"_s}, {u"forward:broker"_s, u"broker pw"_s}, {mail, u"mail pw"_s}};
    struct Case {
        const char* what;
        std::function<void(FakeSecretStore&)> keyring;
        std::function<void(frmForwarding&)> edit;
        bool ok; // OK pressed, else Cancel
        Secrets after;
        QString prompt; // a part of the one message shown; empty: none
    };
    // Each row edits kRules starting from the same three entries. In the last three rows the
    // keyring refuses or is absent: OK still closes the dialog and reloads once, the entries stay
    // as they were, and the two refusals are told in one message each while an absent keyring is
    // not.
    const Case cases[] = {
        {"removed", {}, [](frmForwarding& e) { QTest::mouseClick(e.cmdRemove, Qt::LeftButton); }, true,
         {{u"forward:broker"_s, u"broker pw"_s}, {mail, u"mail pw"_s}}, {}},
        {"removed, then cancelled", {}, [](frmForwarding& e) { QTest::mouseClick(e.cmdRemove, Qt::LeftButton); },
         false, before, {}},
        {"renamed", {}, [](frmForwarding& e) { renameRule(e, 0, u"team chat"_s); }, true,
         {{u"forward:team chat"_s, u"chat tok"_s}, {u"forward:broker"_s, u"broker pw"_s}, {mail, u"mail pw"_s}}, {}},
        {"renamed, then cancelled", {}, [](frmForwarding& e) { renameRule(e, 0, u"team chat"_s); }, false, before, {}},
        {"renamed with a new token typed",
         {},
         [](frmForwarding& e) {
             // The typed token wins over the stored one that the rename would carry along, so
             // "chat tok" must end up under neither name.
             renameRule(e, 0, u"team chat"_s);
             QTest::keyClicks(e.txtToken, u"new tok"_s);
         },
         true,
         {{u"forward:team chat"_s, u"new tok"_s}, {u"forward:broker"_s, u"broker pw"_s}, {mail, u"mail pw"_s}},
         {}},
        {"renamed, then removed",
         {},
         [](frmForwarding& e) {
             // The new name was never written to the keyring, so the removal has to delete the
             // entry under the name the rule was loaded with, "forward:chat".
             renameRule(e, 0, u"team chat"_s);
             QTest::mouseClick(e.cmdRemove, Qt::LeftButton);
         },
         true,
         {{u"forward:broker"_s, u"broker pw"_s}, {mail, u"mail pw"_s}},
         {}},
        {"two rules swap names",
         {},
         [](frmForwarding& e) {
             // Both rules are called "broker" until the second rename. At OK both secrets have to
             // be read before either is written, or the first write would overwrite the other and
             // both names would hold "chat tok".
             renameRule(e, 0, u"broker"_s);
             renameRule(e, 1, u"chat"_s);
         },
         true,
         {{u"forward:broker"_s, u"chat tok"_s}, {u"forward:chat"_s, u"broker pw"_s}, {mail, u"mail pw"_s}},
         {}},
        {"renamed, another rule takes its old name",
         {},
         [](frmForwarding& e) {
             // The old name "forward:chat" has a new owner by the time of OK. Deleting it as the
             // leftover of the first rename after the second rule has written there would lose
             // "broker pw".
             renameRule(e, 0, u"old chat"_s);
             renameRule(e, 1, u"chat"_s);
         },
         true,
         {{u"forward:old chat"_s, u"chat tok"_s}, {u"forward:chat"_s, u"broker pw"_s}, {mail, u"mail pw"_s}},
         {}},
        {"removed, a new rule of its name",
         {},
         [](frmForwarding& e) {
             // Same name, different rule: the new one had no token typed, so it must not inherit
             // "chat tok", and the entry has to go.
             QTest::mouseClick(e.cmdRemove, Qt::LeftButton);
             QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
             e.txtName->selectAll();
             QTest::keyClicks(e.txtName, u"chat"_s);
             QTest::keyClicks(e.txtUrl, u"https://hooks.example.jp/y"_s);
         },
         true,
         {{u"forward:broker"_s, u"broker pw"_s}, {mail, u"mail pw"_s}},
         {}},
        {"a new rule whose name a stale entry holds",
         [](FakeSecretStore& k) { k.secrets.insert(u"forward:rule"_s, u"stale"_s); },
         [](frmForwarding& e) {
             // The new rule keeps its default name "rule", which is the key of the leftover entry.
             // With no token typed the stale one must be deleted, or the rule would start out with
             // a secret nobody gave it.
             QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
             QTest::keyClicks(e.txtUrl, u"https://hooks.example.jp/y"_s);
         },
         true,
         before,
         {}},
        {"renamed, the keyring refuses to write",
         [](FakeSecretStore& k) { k.refuseWrites = true; },
         [](frmForwarding& e) { renameRule(e, 0, u"team chat"_s); },
         true,
         before,
         u"キーリングに保存できないため"_s},
        {"removed, the keyring refuses to delete",
         [](FakeSecretStore& k) { k.refuseDeletes = true; },
         [](frmForwarding& e) { QTest::mouseClick(e.cmdRemove, Qt::LeftButton); },
         true,
         before,
         u"規則「chat」の秘密がキーリングに残っています"_s},
        {"removed, no keyring",
         [](FakeSecretStore& k) { k.available = false; },
         [](frmForwarding& e) { QTest::mouseClick(e.cmdRemove, Qt::LeftButton); },
         true,
         before,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRig rig;
        rig.write(kRules);
        rig.secrets.secrets = before;
        if (c.keyring)
            c.keyring(rig.secrets);
        frmForwarding& e = rig.open();
        c.edit(e);
        QTest::mouseClick(c.ok ? e.cmdOk : e.cmdCancel, Qt::LeftButton);
        EXPECT_EQ(e.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(rig.reloads, c.ok ? 1 : 0);
        if (!c.ok)
            EXPECT_EQ(rig.read(), kRules);
        if (c.keyring)
            rig.secrets.available = true;
        EXPECT_EQ(rig.secrets.secrets, c.after) << entries(rig.secrets.secrets);
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(rig.prompts.shown.empty()) << rig.prompts.shown.front().text.toStdString();
        } else {
            // A failed ASSERT leaves the whole test, so the cases after it are not run; the
            // EXPECTs above let the loop go on.
            ASSERT_EQ(rig.prompts.shown.size(), 1u);
            EXPECT_TRUE(rig.prompts.shown[0].text.contains(c.prompt)) << rig.prompts.shown[0].text.toStdString();
        }
    }
}

// The same through the real Secret Service in a private session, whose answers come later: a rule
// removed and another renamed leave the renamed one's secret under its new name and nothing under
// the old names.
TEST(ForwardingEditor, RemovedAndRenamedRulesInTheSecretService) {
    PrivateKeyring& service = PrivateKeyring::shared();
    if (!service.skipReason.isEmpty())
        GTEST_SKIP() << service.skipReason.toStdString();
    DesktopKeyring store;
    if (!service.answers(store))
        GTEST_SKIP() << service.skipReason.toStdString();
    // Turns the callback answer into a return value: the callback fills the optional while
    // runUntil waits for it. A wait that runs out fails the test and gives Unavailable, which
    // matches neither the Ok nor the NotFound expected below.
    const auto read = [&](const QString& key) {
        std::optional<std::pair<SecretStore::Status, QString>> answer;
        store.readSecret(key, [&](SecretStore::Status s, const QString& secret) { answer.emplace(s, secret); });
        EXPECT_TRUE(testsupport::runUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::pair{SecretStore::Status::Unavailable, QString()});
    };
    for (const auto& [key, secret] : {std::pair{u"forward:chat"_s, u"chat tok"_s}, {u"forward:broker"_s, u"broker pw"_s}}) {
        std::optional<SecretStore::Status> wrote;
        store.writeSecret(key, secret, [&](SecretStore::Status s) { wrote = s; });
        ASSERT_TRUE(testsupport::runUntil([&] { return wrote.has_value(); }));
        ASSERT_EQ(*wrote, SecretStore::Status::Ok);
    }
    EditorRig rig;
    rig.keyring = &store;
    rig.write(kRules);
    frmForwarding& e = rig.open();
    // The lower row is removed first, so the other rule is still row 0 for the rename.
    e.lstRules->setCurrentRow(1);
    QTest::mouseClick(e.cmdRemove, Qt::LeftButton);
    renameRule(e, 0, u"team chat"_s);
    QTest::mouseClick(e.cmdOk, Qt::LeftButton);
    // With this keyring OK only begins the save, which ends when the answers have come. Reading
    // the entries before the reload could see them half moved.
    ASSERT_TRUE(testsupport::runUntil([&] { return rig.reloads == 1; })) << "the keyring never finished";
    EXPECT_TRUE(rig.prompts.shown.empty()) << rig.prompts.shown.front().text.toStdString();
    EXPECT_EQ(read(u"forward:team chat"_s), std::pair(SecretStore::Status::Ok, u"chat tok"_s));
    // NotFound, and not merely something other than Ok, since Unavailable would say nothing about
    // whether the entry was deleted.
    EXPECT_EQ(read(u"forward:chat"_s).first, SecretStore::Status::NotFound);
    EXPECT_EQ(read(u"forward:broker"_s).first, SecretStore::Status::NotFound);
}

TEST(ForwardingEditor, PresetsFillTheWebhookAndBadRulesAreNotSaved) {
    EditorRig rig;
    frmForwarding& e = rig.open();
    // No forward.json was written, so the dialog opens with an empty list and without a prompt:
    // the count of 1 after the first save() below is the refusal alone.
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    ASSERT_EQ(e.lstRules->count(), 1);
    EXPECT_EQ(e.txtName->selectedText(), u"rule"_s) << "the new rule's name is ready to be typed over";
    e.cboPreset->setCurrentIndex(e.cboPreset->findText(u"Slack 形式"_s));
    QTest::mouseClick(e.cmdPreset, Qt::LeftButton);
    EXPECT_EQ(e.txtBody->toPlainText(), u"{\"text\": \"{date} {time} [{call}] {text}\"}"_s);
    EXPECT_TRUE(e.txtHeaders->toPlainText().contains(u"application/json"_s));
    // Plain http:// to another computer without 暗号化しない is refused, and nothing is written.
    e.txtUrl->setText(u"http://hooks.example.jp/x"_s);
    // save() is called directly for its result. A refusal returns false and leaves the dialog
    // usable, so the same URL can be saved once the box is ticked.
    EXPECT_FALSE(e.save());
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"insecure"_s)) << rig.prompts.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(rig.file()));
    e.chkInsecure->setChecked(true);
    EXPECT_TRUE(e.save());
    const forwardrules::Loaded loaded = forwardrules::load(rig.file());
    ASSERT_TRUE(loaded.parsed.ok);
    EXPECT_TRUE(loaded.parsed.rules.front().webhook.insecure);
}

TEST(ForwardingEditor, AFileThatDoesNotParseIsSaid) {
    EditorRig rig;
    rig.write("{\"rules\": [\n{\"name\": 1}]}");
    frmForwarding& e = rig.open();
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"2 行目"_s)) << rig.prompts.shown[0].text.toStdString();
    EXPECT_EQ(e.lstRules->count(), 0);
}

TEST(ForwardingEditor, TheTestButtonSendsASamplePageAndShowsTheAnswer) {
    pushtest::WebhookServer server(false);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    EditorRig rig;
    frmForwarding& e = rig.open();
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    e.txtUrl->setText(server.url(u"/ok"_s));
    // The token is only typed, never saved, so "Bearer typed" below shows that the test reads the
    // box and not the keyring.
    QTest::keyClicks(e.txtToken, u"typed"_s);
    bool ended = false;
    QObject::connect(&e, &frmForwarding::testEnded, [&] { ended = true; });
    QTest::mouseClick(e.cmdTest, Qt::LeftButton);
    ASSERT_TRUE(pushtest::runUntil([&] { return ended; }, 10000));
    EXPECT_TRUE(e.lblTestResult->text().contains(u"HTTP 200"_s)) << e.lblTestResult->text().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject sent = server.requests().front();
    EXPECT_TRUE(sent.value(u"body").toString().contains(u"転送設定のテストです"_s));
    EXPECT_EQ(sent.value(u"headers").toObject().value(u"Authorization").toString(), u"Bearer typed"_s);
    // Nothing was saved or queued: the folder holds no rules file and no outbox.
    EXPECT_TRUE(QDir(rig.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // The slot only ever sets the flag to true. Without this reset the next wait would end at once
    // and read the answer of the test before.
    ended = false;
    e.txtUrl->setText(server.url(u"/gone"_s));
    QTest::mouseClick(e.cmdTest, Qt::LeftButton);
    ASSERT_TRUE(pushtest::runUntil([&] { return ended; }, 10000));
    EXPECT_TRUE(e.lblTestResult->text().contains(u"404"_s)) << e.lblTestResult->text().toStdString();

    // A dropped connection: said as such, and as what a delivery would do (the test is not sent again).
    ended = false;
    e.txtUrl->setText(server.url(u"/drop"_s));
    QTest::mouseClick(e.cmdTest, Qt::LeftButton);
    ASSERT_TRUE(pushtest::runUntil([&] { return ended; }, 10000));
    EXPECT_EQ(e.lblTestResult->text(),
              u"届きませんでした（転送のときは後で再送します）: the connection closed before an answer came"_s);
    EXPECT_TRUE(pushtest::runUntil([&] { return server.requests().size() == 3; }, 3000));
    // A predicate that is never true lets events run for the full wait, giving a resend the chance
    // to show up. The count stays 3, one each for /ok, /gone and /drop; the return value is of no
    // use here.
    pushtest::runUntil([] { return false; }, 300);
    EXPECT_EQ(server.requests().size(), 3) << "the test was sent again";
}

// A chat webhook's address is its secret: typed or pasted whole, the secret goes to the keyring and
// the URL (on screen and in the file) keeps "{secret}"; a hand-written address stays as written
// until the user asks.
TEST(ForwardingEditor, APastedChatAddressKeepsItsSecretInTheKeyring) {
    EditorRig rig;
    frmForwarding& e = rig.open();
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    e.cboPreset->setCurrentIndex(e.cboPreset->findText(u"Discord 形式"_s));
    QTest::mouseClick(e.cmdPreset, Qt::LeftButton);
    EXPECT_TRUE(e.txtUrl->text().endsWith(u"/{secret}"_s)) << e.txtUrl->text().toStdString();
    EXPECT_EQ(e.lblToken->text(), u"URL の秘密"_s);
    e.txtUrl->selectAll();
    // Typed whole, the address ends in its secret: the last path segment, "AbCd-ef_GH", is cut out
    // and "{secret}" put in its place, while the 1234 before it stays.
    QTest::keyClicks(e.txtUrl, u"https://chat.example.jp/api/webhooks/1234/AbCd-ef_GH"_s);
    // Enter leaves the box (the secret moves) and is OK, not 追加.
    QTest::keyClick(e.txtUrl, Qt::Key_Return);
    EXPECT_EQ(e.txtUrl->text(), u"https://chat.example.jp/api/webhooks/1234/{secret}"_s);
    EXPECT_TRUE(e.lblUrlSecret->text().contains(u"キーリングに保存し"_s)) << e.lblUrlSecret->text().toStdString();
    EXPECT_EQ(e.txtToken->echoMode(), QLineEdit::Password);
    // Still one rule: had Enter pressed 追加 as the dialog's default button, there would be two.
    EXPECT_EQ(e.lstRules->count(), 1);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_TRUE(rig.prompts.shown.empty()) << rig.prompts.shown.front().text.toStdString();
    const QByteArray saved = rig.read();
    EXPECT_TRUE(saved.contains("/api/webhooks/1234/{secret}")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("AbCd")) << "the secret reached the file";
    EXPECT_EQ(rig.secrets.secrets.value(u"forward:rule"_s), u"AbCd-ef_GH"_s);
}

TEST(ForwardingEditor, AHandWrittenAddressWithItsSecretStaysUntilMoved) {
    EditorRig rig;
    // The first rule has its secret written out in the URL, the second has the placeholder but no
    // entry in the keyring, so one needs moving and the other needs a secret.
    rig.write(R"({"rules": [
      {"name": "team", "target": {"kind": "webhook", "url": "https://hooks.example.jp/services/T1/B2/LiteralTok"}},
      {"name": "safe", "target": {"kind": "webhook", "url": "https://chat.example.jp/api/webhooks/9/{secret}"}}]})");
    frmForwarding& e = rig.open();
    EXPECT_FALSE(e.cmdMoveSecret->isHidden());
    EXPECT_FALSE(e.lblUrlSecret->text().isEmpty());
    // Saved without a touch, the user's address is written as it was.
    ASSERT_TRUE(e.save());
    EXPECT_TRUE(rig.read().contains("/services/T1/B2/LiteralTok"));

    // The other rule's secret is not in the keyring: said under its URL, and its test sends nothing.
    e.lstRules->setCurrentRow(1);
    EXPECT_TRUE(e.cmdMoveSecret->isHidden());
    EXPECT_TRUE(e.lblUrlSecret->text().contains(u"キーリングにこの規則の秘密がありません"_s))
        << e.lblUrlSecret->text().toStdString();
    bool ended = false;
    QObject::connect(&e, &frmForwarding::testEnded, [&] { ended = true; });
    // testEnded comes here without a request being made, so the refusal takes the same way out as
    // a real answer.
    QTest::mouseClick(e.cmdTest, Qt::LeftButton);
    ASSERT_TRUE(pushtest::runUntil([&] { return ended; }, 5000));
    EXPECT_TRUE(e.lblTestResult->text().contains(u"秘密がありません"_s)) << e.lblTestResult->text().toStdString();

    e.lstRules->setCurrentRow(0);
    QTest::mouseClick(e.cmdMoveSecret, Qt::LeftButton);
    EXPECT_EQ(e.txtUrl->text(), u"https://hooks.example.jp/services/T1/B2/{secret}"_s);
    EXPECT_TRUE(e.cmdMoveSecret->isHidden());
    ASSERT_TRUE(e.save());
    EXPECT_FALSE(rig.read().contains("LiteralTok"));
    EXPECT_EQ(rig.secrets.secrets.value(u"forward:team"_s), u"LiteralTok"_s);
}

TEST(ForwardingEditor, APresetKeepsAChatAddressOfItsOwnForm) {
    EditorRig rig;
    frmForwarding& e = rig.open();
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    const auto pasteThenPreset = [&](const QString& url, const QString& preset) {
        e.txtUrl->selectAll();
        QTest::keyClicks(e.txtUrl, url);
        e.cboPreset->setCurrentIndex(e.cboPreset->findText(preset));
        QTest::mouseClick(e.cmdPreset, Qt::LeftButton);
        return e.txtUrl->text();
    };
    EXPECT_EQ(pasteThenPreset(u"https://hooks.example.jp/services/T1/B2/Tok1"_s, u"Slack 形式"_s),
              u"https://hooks.example.jp/services/T1/B2/{secret}"_s);
    EXPECT_EQ(e.txtBody->toPlainText(), u"{\"text\": \"{date} {time} [{call}] {text}\"}"_s);
    // Of the other form, or no chat address: the preset's own example.
    EXPECT_EQ(pasteThenPreset(u"https://hooks.example.jp/services/T1/B2/Tok1"_s, u"Discord 形式"_s),
              u"https://chat.example/api/webhooks/ID/{secret}"_s);
    EXPECT_EQ(pasteThenPreset(u"https://chat.example.jp/api/webhooks/77/{secret}"_s, u"Discord 形式"_s),
              u"https://chat.example.jp/api/webhooks/77/{secret}"_s);
    EXPECT_EQ(pasteThenPreset(u"https://chat.example.jp/api/webhooks/77/{secret}"_s, u"ntfy"_s),
              u"https://ntfy.example/vorlix"_s);
    ASSERT_TRUE(e.save());
    // Tok1 came from the first two addresses. The later ones hold only the placeholder and bring
    // no secret, so they must not clear it, even with the last URL having no place for it.
    EXPECT_EQ(rig.secrets.secrets.value(u"forward:rule"_s), u"Tok1"_s);
}

TEST(ForwardingEditor, ANewRuleWhoseUrlNeedsItsSecretIsNotSavedWithout) {
    EditorRig rig;
    frmForwarding& e = rig.open();
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    e.cboPreset->setCurrentIndex(e.cboPreset->findText(u"Slack 形式"_s));
    QTest::mouseClick(e.cmdPreset, Qt::LeftButton);
    // The preset leaves "{secret}" in the URL and no token was typed, so the save is refused
    // before the file is created.
    EXPECT_FALSE(e.save());
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"{secret}"_s)) << rig.prompts.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(rig.file()));
    QTest::keyClicks(e.txtToken, u"XyZ"_s);
    EXPECT_TRUE(e.save());
    EXPECT_EQ(rig.secrets.secrets.value(u"forward:rule"_s), u"XyZ"_s);
}

TEST(ForwardingEditor, TheTestOfAUrlWithItsSecretShowsTheAnswerMasked) {
    pushtest::WebhookServer server(true);
    if (server.port == 0)
        GTEST_SKIP() << server.startError.toStdString();
    EditorRig rig;
    frmForwarding& e = rig.open();
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    // The server's 404 quotes the path it was asked for.
    e.txtUrl->setText(server.url(u"/nowhere/{secret}"_s));
    QTest::keyClicks(e.txtToken, u"Hidden-Tok"_s);
    bool ended = false;
    QObject::connect(&e, &frmForwarding::testEnded, [&] { ended = true; });
    QTest::mouseClick(e.cmdTest, Qt::LeftButton);
    ASSERT_TRUE(pushtest::runUntil([&] { return ended; }, 10000));
    ASSERT_EQ(server.requests().size(), 1);
    // Two sides of one test: the server must get the true path with the token filled in, while the
    // label, which repeats the server's reply, shows "***" in its place.
    EXPECT_EQ(server.requests().front().value(u"path").toString(), u"/nowhere/Hidden-Tok"_s);
    EXPECT_TRUE(e.lblTestResult->text().contains(u"404"_s)) << e.lblTestResult->text().toStdString();
    EXPECT_TRUE(e.lblTestResult->text().contains(u"/nowhere/***"_s)) << e.lblTestResult->text().toStdString();
    // Only the first part of the token is searched for, so a mask that covers just the end would
    // be caught too.
    EXPECT_FALSE(e.lblTestResult->text().contains(u"Hidden"_s)) << e.lblTestResult->text().toStdString();
}

TEST(ForwardingEditor, WithoutAKeyringItSaysTheRuleWillHold) {
    EditorRig rig;
    rig.secrets.available = false;
    frmForwarding& e = rig.open();
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    e.txtUrl->selectAll();
    QTest::keyClicks(e.txtUrl, u"https://hooks.example.jp/services/T1/B2/XyZ"_s);
    // save() follows the typing with no Enter or click in between, so the secret has to leave the
    // URL without the user leaving the box. It succeeds though the secret cannot be stored; the
    // message tells the user what that means.
    ASSERT_TRUE(e.save());
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"URL の秘密のない規則は転送を保留します"_s))
        << rig.prompts.shown[0].text.toStdString();
    EXPECT_FALSE(rig.read().contains("XyZ")) << "without a keyring the secret is not put in the file instead";
}

} // namespace
