// The mail password: from the keyring through its seam (a fake), and once through the real Secret
// Service where one can be started in a private D-Bus session.
#include "MailTestKit.h"

#include "mail/MailPassword.h"
#include "platform/DesktopKeyring.h"
#include "support/FakeSecretStore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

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

// A private D-Bus session with gnome-keyring-daemon in it, for as long as the object lives.
struct PrivateKeyring {
    QTemporaryDir home;
    QProcess bus;
    QProcess keyring;
    QString address;
    QString skipReason;

    PrivateKeyring() {
        const QString daemon = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
        const QString busDaemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty() || busDaemon.isEmpty()) {
            skipReason = u"gnome-keyring-daemon or dbus-daemon is not installed"_s;
            return;
        }
        bus.start(busDaemon, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (!bus.waitForReadyRead(10000)) {
            skipReason = u"no private D-Bus session could be started"_s;
            return;
        }
        address = QString::fromUtf8(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        // In the foreground, so that this process owns it and ends it by its own handle.
        keyring.start(daemon, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
        keyring.write("vorlix-test\n");
        keyring.closeWriteChannel();
        if (!keyring.waitForStarted(10000))
            skipReason = u"gnome-keyring-daemon could not be started"_s;
    }
    ~PrivateKeyring() {
        for (QProcess* p : {&keyring, &bus}) {
            p->kill();
            p->waitForFinished();
        }
    }
};

TEST(MailPassword, RoundTripThroughTheSecretService) {
    PrivateKeyring keyring;
    if (!keyring.skipReason.isEmpty())
        GTEST_SKIP() << keyring.skipReason.toStdString();
    DesktopKeyring store;
    const QString key = MailPassword::keyOf(u"vorlix-test"_s, u"localhost"_s);
    // The daemon takes a moment to claim its name on the bus: asked until it answers.
    SecretStore::Status wrote = SecretStore::Status::Unavailable;
    for (int attempt = 0; attempt < 50 && wrote == SecretStore::Status::Unavailable; ++attempt) {
        bool writeDone = false;
        store.writeSecret(key, u"パス word"_s, [&](SecretStore::Status s) {
            wrote = s;
            writeDone = true;
        });
        ASSERT_TRUE(mailtest::runUntil([&] { return writeDone; }, 20000));
        if (wrote == SecretStore::Status::Unavailable)
            mailtest::runUntil([] { return false; }, 100);
    }
    if (wrote == SecretStore::Status::Unavailable)
        GTEST_SKIP() << "the Secret Service in the private session did not answer";
    ASSERT_EQ(wrote, SecretStore::Status::Ok);
    QString read;
    bool readDone = false;
    store.readSecret(key, [&](SecretStore::Status s, const QString& secret) {
        EXPECT_EQ(s, SecretStore::Status::Ok);
        read = secret;
        readDone = true;
    });
    ASSERT_TRUE(mailtest::runUntil([&] { return readDone; }, 20000));
    EXPECT_EQ(read, u"パス word"_s);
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
    EXPECT_EQ(answers, (std::vector{SecretStore::Status::Unavailable, SecretStore::Status::Unavailable}));
}

} // namespace
