// The mail password: from the keyring through its seam (a fake), and once through the real Secret
// Service where one can be started in a private D-Bus session.
#include "MailTestKit.h"

#include "mail/MailPassword.h"
#include "platform/DesktopKeyring.h"
#include "support/FakeSecretStore.h"
#include "support/PrivateKeyring.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

TEST(MailPassword, ComesFromTheKeyringOrIsAskedForWithoutOne) {
    FakeSecretStore store;
    NoticeRecorder notices;
    const QString key = MailPassword::keyOf(u"taro"_s, u"smtp.example.jp"_s);
    store.secrets.insert(key, u"from keyring"_s);
    {
        MailPassword password(store, notices);
        QString seen;
        QObject::connect(&password, &MailPassword::changed, [&](const QString& p) { seen = p; });
        password.load(u"taro"_s, u"smtp.example.jp"_s);
        EXPECT_EQ(password.password(), u"from keyring"_s);
        EXPECT_EQ(seen, u"from keyring"_s);
        EXPECT_FALSE(password.needsEntry());
        password.set(u"taro"_s, u"smtp.example.jp"_s, u"new one"_s);
        EXPECT_EQ(store.secrets.value(key), u"new one"_s);
        EXPECT_TRUE(notices.shown.empty());
    }
    {
        // No keyring: one clear box, the password typed in stays in memory only.
        store.available = false;
        MailPassword password(store, notices);
        bool asked = false;
        QObject::connect(&password, &MailPassword::entryNeeded, [&] { asked = true; });
        password.load(u"taro"_s, u"smtp.example.jp"_s);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(password.needsEntry());
        EXPECT_TRUE(password.password().isEmpty());
        password.set(u"taro"_s, u"smtp.example.jp"_s, u"typed"_s);
        EXPECT_EQ(password.password(), u"typed"_s);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text, MailPassword::kNoKeyring);
    }
    {
        // No login: the keyring is not asked.
        NoticeRecorder quiet;
        MailPassword password(store, quiet);
        password.load(QString(), u"smtp.example.jp"_s);
        EXPECT_FALSE(password.needsEntry());
        EXPECT_TRUE(quiet.shown.empty());
    }
}

// Every request of the keyring's, through the real Secret Service in a private session: the mail
// password written and read back; a forwarding rule's secret beside it deleted, which leaves the
// mail password alone; a key holding nothing deleted again (what a rule removed twice asks).
TEST(MailPassword, RoundTripThroughTheSecretService) {
    PrivateKeyring& keyring = PrivateKeyring::shared();
    if (!keyring.skipReason.isEmpty())
        GTEST_SKIP() << keyring.skipReason.toStdString();
    DesktopKeyring store;
    if (!keyring.answers(store))
        GTEST_SKIP() << keyring.skipReason.toStdString();
    const auto write = [&](const QString& key, const QString& secret) {
        std::optional<SecretStore::Status> status;
        store.writeSecret(key, secret, [&](SecretStore::Status s) { status = s; });
        EXPECT_TRUE(mailtest::runUntil([&] { return status.has_value(); }, 20000));
        return status.value_or(SecretStore::Status::Unavailable);
    };
    const auto read = [&](const QString& key) {
        std::optional<std::pair<SecretStore::Status, QString>> answer;
        store.readSecret(key,
                         [&](SecretStore::Status s, const QString& secret) { answer.emplace(s, secret); });
        EXPECT_TRUE(mailtest::runUntil([&] { return answer.has_value(); }, 20000));
        return answer.value_or(std::pair{SecretStore::Status::Unavailable, QString()});
    };
    const auto remove = [&](const QString& key) {
        std::optional<SecretStore::Status> status;
        store.deleteSecret(key, [&](SecretStore::Status s) { status = s; });
        EXPECT_TRUE(mailtest::runUntil([&] { return status.has_value(); }, 20000));
        return status.value_or(SecretStore::Status::Unavailable);
    };
    const QString key = MailPassword::keyOf(u"vorlix-test"_s, u"localhost"_s);
    ASSERT_EQ(write(key, u"パス word"_s), SecretStore::Status::Ok);
    EXPECT_EQ(read(key), std::pair(SecretStore::Status::Ok, u"パス word"_s));

    ASSERT_EQ(write(u"forward:chat"_s, u"tok"_s), SecretStore::Status::Ok);
    EXPECT_EQ(read(u"forward:chat"_s), std::pair(SecretStore::Status::Ok, u"tok"_s));
    EXPECT_EQ(remove(u"forward:chat"_s), SecretStore::Status::Ok);
    EXPECT_EQ(read(u"forward:chat"_s).first, SecretStore::Status::NotFound);
    EXPECT_EQ(remove(u"forward:chat"_s), SecretStore::Status::Ok)
        << "nothing under the key is what was asked for";
    EXPECT_EQ(read(key), std::pair(SecretStore::Status::Ok, u"パス word"_s));
}

// A program without its keyring module answers as a desktop without a keyring, at once, and the
// login then asks the user for the password.
TEST(MailPassword, AMissingKeyringModuleAnswersUnavailable) {
    DesktopKeyring store(u"vorlix-no-such-module"_s);
    std::vector<SecretStore::Status> answers;
    store.readSecret(u"key"_s, [&](SecretStore::Status s, const QString& secret) {
        EXPECT_TRUE(secret.isEmpty());
        answers.push_back(s);
    });
    store.writeSecret(u"key"_s, u"secret"_s, [&](SecretStore::Status s) { answers.push_back(s); });
    store.deleteSecret(u"key"_s, [&](SecretStore::Status s) { answers.push_back(s); });
    EXPECT_EQ(answers, (std::vector{SecretStore::Status::Unavailable, SecretStore::Status::Unavailable,
                                    SecretStore::Status::Unavailable}));
}

} // namespace
