// The new-message check and mail forwarding together, as the program builds them: the simulated
// card, the check, the forwarder with its outbox and ledger, and a real server on loopback. A
// restart builds the check and the forwarder again over the same folders.
#include "MailTestKit.h"

#include "SimCardRig.h"
#include "app/NewMessageCheck.h"
#include "cardsim/SimCard.h"
#include "platform/Sound.h"
#include "settings/Settings.h"

#include <QSettings>

#include <filesystem>

using namespace Qt::StringLiterals;
using Script = ScriptedSmtpServer::Script;
using mailtest::kHappy;

namespace {

struct SilentSound final : Sound {
    void playWaveFile(const QString&, QObject* context, Ended ended) override {
        QMetaObject::invokeMethod(
            context, [ended] { ended(Outcome::Silent); }, Qt::QueuedConnection);
    }
};

struct CheckForwardingRig {
    SimCardRig card;
    QSettings options{card.dir.filePath(u"Vorlix.conf"_s), QSettings::IniFormat};
    Settings settings{options};
    NoticeRecorder notices;
    SilentSound sound;
    std::unique_ptr<MailForwarder> forwarder;
    std::unique_ptr<NewMessageCheck> check;

    CheckForwardingRig() {
        settings.Server = u"127.0.0.1"_s;
        settings.MailAddress = u"taro@example.jp"_s;
        settings.Signature = 0;
        settings.Alarm = 0;
        mailtest::writeFile(card.dir.path(), u"address.dat"_s, "1\r\n\"1\"\r\n\"hanako@example.com\"\r\n");
    }

    // The program starts (again): the card's first reading, which the check remembers.
    void start(quint16 port) {
        check.reset();
        forwarder.reset();
        forwarder = std::make_unique<MailForwarder>(
            MailSettings{settings.Server, settings.MailAddress, settings.Signature, settings.MailRetryHours},
            notices, card.clock, card.dir.path(), card.dir.filePath(u"outbox"_s),
            MailDelivery{port, {}, mailtest::ForwarderRig::kWakeUp});
        check = std::make_unique<NewMessageCheck>(card.queue, card.store, settings, card.clock, *forwarder,
                                                  sound, NewMessageCheck::Windows{});
        ASSERT_TRUE(card.store.LoadCardMessages());
        ASSERT_TRUE(card.settle());
        check->rememberCard();
    }
    void runCheck() {
        check->CheckNewMessages();
        ASSERT_TRUE(card.settle());
    }
    bool settle(const ScriptedSmtpServer& smtp) {
        return mailtest::runUntil([&] { return forwarder->idle() && smtp.allClosed(); });
    }
    // The card loses every message, and numbering starts again at 1.
    void clearCard() {
        std::error_code ec;
        std::filesystem::remove_all(card.cardPath.toStdString(), ec);
        std::string error;
        ASSERT_TRUE(cardsim::Card::create(card.cardPath.toStdString(), &error)) << error;
    }
};

// The pages the server received, by their text.
int received(const ScriptedSmtpServer& server, const QByteArray& fullWidthText) {
    int n = 0;
    for (int i = 0; i < server.connectionCount(); ++i)
        n += server.received(i).count(fullWidthText);
    return n;
}

// "ｎｅｗ" and "ｏｌｄ" as they go out in ISO-2022-JP.
const QByteArray kNew = "#n#e#w";
const QByteArray kOld = "#o#l#d";

TEST(CheckForwarding, APageForwardedByACheckIsNotForwardedAgainAfterARestart) {
    ScriptedSmtpServer server({kHappy, kHappy});
    CheckForwardingRig rig;
    rig.card.receive({{u"&1&old"_s}});
    rig.start(server.port()); // the very first start: what is on the card is old
    rig.card.receive({{u"&1&new"_s}});
    rig.runCheck();
    ASSERT_TRUE(rig.settle(server));
    EXPECT_EQ(received(server, kNew), 1);

    rig.start(server.port());
    rig.runCheck();
    ASSERT_TRUE(rig.settle(server));
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(received(server, kOld), 0);
}

TEST(CheckForwarding, APageWhoseNumberRepeatsAfterTheCardWasClearedIsForwarded) {
    for (const bool restart : {false, true}) {
        ScriptedSmtpServer server({kHappy, kHappy});
        CheckForwardingRig rig;
        rig.card.receive({{u"&1&old"_s}, {u"plain"_s}, {u"plain too"_s}});
        rig.start(server.port());
        rig.runCheck();
        rig.clearCard();
        // Number 1 again, at another time and with another text.
        rig.card.receive({{u"&1&new"_s, 0x80, 'A', QDateTime(QDate(2026, 12, 21), QTime(8, 0))}});
        if (restart)
            rig.start(server.port());
        rig.runCheck();
        ASSERT_TRUE(rig.settle(server)) << restart;
        EXPECT_EQ(received(server, kNew), 1) << restart;
        EXPECT_EQ(received(server, kOld), 0) << restart;
        // And only once.
        rig.runCheck();
        ASSERT_TRUE(rig.settle(server)) << restart;
        EXPECT_EQ(server.connectionCount(), 1) << restart;
    }
}

} // namespace
