// The outbox: every forwarded page reaches the server exactly once, across refusals, a server that
// is down, and restarts of the program over the same folder. The retry intervals pass on the fake
// clock; the server is a real one on loopback.
#include "CardMessage.h"
#include "MailTestKit.h"

#include "mail/MailComposer.h"
#include "mail/Outbox.h"
#include "outbox/ForwardLedger.h"
#include "store/MessageRecord.h"

#include <QDirIterator>
#include <QTimer>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;
using mailtest::kHappy;
using Step = ScriptedSmtpServer::Step;
using Script = ScriptedSmtpServer::Script;

namespace {

const Script kBusy{{"421 4.3.2 try again later\r\n"}};
const Script kGreylisted{{"220 mail.example ESMTP\r\n"},
                         {"250 mail.example\r\n"},
                         {"250 2.1.0 Ok\r\n"},
                         {"450 4.2.0 greylisted\r\n"}};
const Script kUnknownUser{{"220 mail.example ESMTP\r\n"},
                          {"250 mail.example\r\n"},
                          {"250 2.1.0 Ok\r\n"},
                          {"550 5.1.1 no such user\r\n"}};
// Drops the connection after the mail text, before its reply.
const Script kDropsAfterText{{"220 mail.example ESMTP\r\n"}, {"250 mail.example\r\n"},
                             {"250 2.1.0 Ok\r\n"},           {"250 2.1.5 Ok\r\n"},
                             {"354 go ahead\r\n"},           {"", {}, Step::Then::Close}};

MessageRecord cardMessage(qint32 number, const QString& text, int minute = 0) {
    return testsupport::cardMessage(number, text, testsupport::cardDay(10, minute));
}

// The mails the server accepted on its connections, by the page header each carries.
std::vector<QByteArray> deliveredPages(const ScriptedSmtpServer& server) {
    std::vector<QByteArray> pages;
    for (int i = 0; i < server.connectionCount(); ++i) {
        const QByteArray r = server.received(i);
        const qsizetype at = r.indexOf(QByteArray(MailComposer::kPageHeader.toLatin1() + ": "));
        if (at >= 0 && r.endsWith("\r\n.\r\nQUIT\r\n"))
            pages.push_back(r.mid(at, r.indexOf("\r\n", at) - at));
    }
    return pages;
}

QByteArray pageHeaderOf(const MessageRecord& m) {
    return (MailComposer::kPageHeader + u": " + CardMessageKey::of(m).text()).toLatin1();
}

struct OutboxRig : mailtest::ForwarderRig {
    OutboxRig() { addressBook("3\r\n\"1\"\r\n\"one@x\"\r\n\"2\"\r\n\"two@x\"\r\n\"3\"\r\n\"three@x\"\r\n"); }

    // Moves the clock on and lets every attempt that is then due run to its end.
    bool after(std::chrono::minutes wait, const ScriptedSmtpServer& smtp) {
        clock.set(clock.now().addSecs(std::chrono::seconds(wait).count()));
        return settle(smtp);
    }
    // The program stops (its objects are destroyed) and starts again over the same folders.
    MailForwarder& restart(quint16 port) {
        forwarder.reset();
        return start(port);
    }
    QStringList files(const QString& sub = {}) const {
        return QDir(QDir(outboxFolder()).filePath(sub)).entryList({u"*.mail"_s}, QDir::Files, QDir::Name);
    }
};

TEST(Outbox, RetriesFollowTheirIntervals) {
    const int minutes[] = {1, 2, 5, 10, 30, 30, 30};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(MailForwarder::retryDelay(i + 1).count(), minutes[i]) << "after failure " << i + 1;
}

TEST(Outbox, ServerDownForThreeRetryIntervalsThenUpReceivesTheMailOnce) {
    ScriptedSmtpServer server({kHappy});
    server.down();
    OutboxRig rig;
    MailForwarder& forwarder = rig.start(server.port());
    int waiting = -1;
    QObject::connect(&forwarder, &MailForwarder::waitingChanged, [&](int n) { waiting = n; });
    forwarder.forwardNewMessage(cardMessage(7, u"&1&hello"_s));
    EXPECT_EQ(waiting, 1);
    // Written on the file writer's thread, before the first attempt.
    ASSERT_TRUE(mailtest::runUntil([&] { return rig.files().size() == 1; }, 5000));
    ASSERT_TRUE(rig.settle(server));
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    ASSERT_TRUE(rig.after(std::chrono::minutes(2), server));
    EXPECT_EQ(server.connectionCount(), 0);
    // Not yet due: 5 minutes after the third failure.
    server.up();
    ASSERT_TRUE(rig.after(std::chrono::minutes(4), server));
    EXPECT_EQ(server.connectionCount(), 0);
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));

    ASSERT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(deliveredPages(server), std::vector<QByteArray>{pageHeaderOf(cardMessage(7, u"&1&hello"_s))});
    EXPECT_EQ(waiting, 0);
    EXPECT_TRUE(rig.files().isEmpty());
    // Only the first failure is shown.
    ASSERT_EQ(rig.notices.shown.size(), 1u);
    EXPECT_EQ(rig.notices.shown[0].text, u"Error - SMTP Service Unavailable"_s);
    EXPECT_EQ(rig.log().count(u"next attempt at"_s), 3) << rig.log().toStdString();
    EXPECT_EQ(rig.log().count(u"-> delivered"_s), 1);
}

TEST(Outbox, EachMailIsDeliveredOnceOrKeptInFailed) {
    struct Case {
        const char* name;
        std::vector<Script> scripts; // per connection
        int pages;
        std::vector<int> delivered; // card numbers in the order the server accepted them
        int failed;
        int namedTwice = 0; // resends the log names as possibly arriving twice (RFC 1047)
    };
    const Case cases[] = {
        {"4xx then 250", {kGreylisted, kHappy}, 1, {1}, 0},
        {"5xx goes to failed/, the next mail goes out", {kUnknownUser, kHappy}, 2, {2}, 1},
        {"middle of three refused for the moment: it goes after the others",
         {kHappy, kBusy, kHappy, kHappy},
         3,
         {1, 3, 2},
         0},
        {"connection dropped after the text: sent again, and the log says so",
         {kDropsAfterText, kHappy},
         1,
         {1},
         0,
         1},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server(c.scripts);
        OutboxRig rig;
        MailForwarder& forwarder = rig.start(server.port());
        std::vector<MessageRecord> messages;
        for (int i = 1; i <= c.pages; ++i) {
            messages.push_back(cardMessage(i, u"&%1&page %1"_s.arg(i)));
            forwarder.forwardNewMessage(messages.back());
        }
        ASSERT_TRUE(rig.settle(server)) << c.name;
        ASSERT_TRUE(rig.after(std::chrono::minutes(1), server)) << c.name;
        std::vector<QByteArray> expected;
        for (int n : c.delivered)
            expected.push_back(pageHeaderOf(messages[static_cast<size_t>(n - 1)]));
        EXPECT_EQ(deliveredPages(server), expected) << c.name;
        EXPECT_TRUE(rig.files().isEmpty()) << c.name;
        EXPECT_EQ(rig.files(Outbox::kFailedFolder).size(), c.failed) << c.name;
        EXPECT_EQ(forwarder.waitingCount(), 0) << c.name;
        EXPECT_EQ(rig.log().count(u"may arrive twice"_s), c.namedTwice) << c.name;
    }
}

TEST(Outbox, AMailTriedForMailRetryHoursIsKeptInFailed) {
    ScriptedSmtpServer server({});
    server.down();
    OutboxRig rig;
    rig.retryHours = 1;
    MailForwarder& forwarder = rig.start(server.port());
    forwarder.forwardNewMessage(cardMessage(1, u"&1&x"_s));
    ASSERT_TRUE(rig.settle(server));
    for (int minutes : {1, 2, 5, 10, 30}) // 48 minutes: the next one would pass the hour
        ASSERT_TRUE(rig.after(std::chrono::minutes(minutes), server));
    EXPECT_EQ(forwarder.waitingCount(), 0);
    EXPECT_EQ(rig.files(Outbox::kFailedFolder).size(), 1);
    EXPECT_TRUE(rig.log().contains(u"given up"_s));
}

TEST(Outbox, RestartsForwardWhatWaitsAndWhatArrivedWhileStoppedOnce) {
    ScriptedSmtpServer server({kHappy, kHappy, kHappy, kHappy});
    server.down();
    OutboxRig rig;
    const MessageRecord old = cardMessage(1, u"&1&old"_s);
    const MessageRecord waiting = cardMessage(2, u"&2&waiting"_s);
    const MessageRecord whileStopped = cardMessage(3, u"&3&while stopped"_s);
    const MessageRecord normal = cardMessage(4, u"no mail here"_s);

    // The very first start: what is on the card is old.
    MailForwarder* forwarder = &rig.start(server.port());
    forwarder->cardAtStart(std::vector{old});
    // A page arrives and its server is down.
    forwarder->forwardNewMessage(waiting);
    forwarder->cardExamined(std::vector{waiting, old});
    ASSERT_TRUE(rig.settle(server));
    EXPECT_EQ(forwarder->waitingCount(), 1);

    // Stopped; two pages arrive meanwhile; the server comes back.
    server.up();
    forwarder = &rig.restart(server.port());
    EXPECT_EQ(forwarder->waitingCount(), 1);
    forwarder->cardAtStart(std::vector{normal, whileStopped, waiting, old});
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    EXPECT_EQ(deliveredPages(server), (std::vector{pageHeaderOf(waiting), pageHeaderOf(whileStopped)}));

    // A second start with nothing new sends nothing.
    forwarder = &rig.restart(server.port());
    forwarder->cardAtStart(std::vector{normal, whileStopped, waiting, old});
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(forwarder->waitingCount(), 0);
}

// The program ended after the page went to the outbox and before the check wrote the ledger: the
// outbox tells the next start that the page is taken care of.
TEST(Outbox, APageInTheOutboxButNotInTheLedgerIsNotForwardedTwice) {
    ScriptedSmtpServer server({kHappy, kHappy});
    server.down();
    OutboxRig rig;
    const MessageRecord m = cardMessage(5, u"&1&once"_s);
    rig.start(server.port()).cardAtStart({});
    rig.forwarder->forwardNewMessage(m); // no cardExamined: the ledger does not know it
    ASSERT_TRUE(rig.settle(server));
    server.up();
    rig.restart(server.port()).cardAtStart(std::vector{m});
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    EXPECT_EQ(deliveredPages(server), std::vector{pageHeaderOf(m)});
}

// Every message the ledger does not know is new; one that a reading left out (a file read while
// the card rewrote it) is still known when it shows again, also after a restart.
TEST(Outbox, AMessageLeftOutOfOneReadingIsNotNewWhenItShowsAgain) {
    ScriptedSmtpServer server({kHappy, kHappy});
    OutboxRig rig;
    const MessageRecord a = cardMessage(1, u"&1&a"_s);
    const MessageRecord b = cardMessage(2, u"&2&b"_s);
    rig.start(server.port()).cardAtStart({});
    rig.forwarder->cardExamined(std::vector{b, a});
    rig.forwarder->cardExamined(std::vector{a});
    rig.forwarder->cardExamined(std::vector{b, a});
    ASSERT_TRUE(rig.settle(server));
    rig.restart(server.port()).cardAtStart(std::vector{a});
    rig.forwarder->cardExamined(std::vector{b, a});
    ASSERT_TRUE(rig.settle(server));
    EXPECT_EQ(deliveredPages(server), (std::vector{pageHeaderOf(b), pageHeaderOf(a)}));
}

TEST(Outbox, DamagedFilesSendNothingOldAndAreLogged) {
    struct Case {
        const char* name;
        QString file;
        bool cut; // cut short at half its length, or else filled with rubbish
    };
    for (const Case& c : {Case{"ledger cut short", MailForwarder::kLedgerFileName, true},
                          Case{"ledger rubbish", MailForwarder::kLedgerFileName, false},
                          Case{"outbox mail cut short", u"000000000001.mail"_s, true},
                          Case{"outbox mail rubbish", u"000000000001.mail"_s, false}}) {
        ScriptedSmtpServer server({kHappy, kHappy});
        server.down();
        OutboxRig rig;
        const std::vector<MessageRecord> card{cardMessage(2, u"&2&two"_s), cardMessage(1, u"&1&one"_s)};
        rig.start(server.port()).cardAtStart({});
        rig.forwarder->forwardNewMessage(card[1]);
        rig.forwarder->cardExamined(std::vector{card[1]});
        rig.forwarder->forwardNewMessage(card[0]);
        rig.forwarder->cardExamined(card);
        ASSERT_TRUE(rig.settle(server)) << c.name;
        rig.forwarder.reset();

        QByteArray bytes = mailtest::readFile(rig.outboxFolder(), c.file);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        mailtest::writeFile(rig.outboxFolder(), c.file, c.cut ? bytes.left(bytes.size() / 2) : "\x01\x02 no");

        server.up();
        rig.start(server.port()).cardAtStart(card);
        ASSERT_TRUE(rig.after(std::chrono::minutes(1), server)) << c.name;
        // Each page at most once; the damaged outbox file's page is kept, not sent.
        std::vector<QByteArray> delivered = deliveredPages(server);
        std::sort(delivered.begin(), delivered.end());
        std::vector<QByteArray> expected{pageHeaderOf(card[1]), pageHeaderOf(card[0])};
        if (c.file.endsWith(u".mail"_s))
            expected.erase(expected.begin());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(delivered, expected) << c.name;
        EXPECT_TRUE(rig.log().contains(u"damaged"_s)) << c.name;
    }
}

// What is sent is recorded first: a mail whose outbox file cannot be written waits in memory, one
// box says why, and it goes out by itself once the folder can be written.
TEST(Outbox, AMailWhoseFileCannotBeWrittenWaitsAndGoesOutOnceItCan) {
    ScriptedSmtpServer server({kHappy, kHappy});
    OutboxRig rig;
    mailtest::writeFile(rig.dir.path(), u"outbox"_s, "a file where the folder should be");
    MailForwarder& forwarder = rig.start(server.port());
    forwarder.forwardNewMessage(cardMessage(1, u"&1&a"_s));
    forwarder.forwardNewMessage(cardMessage(2, u"&2&b"_s));
    ASSERT_TRUE(rig.settle(server));
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(forwarder.waitsForWrites());
    EXPECT_EQ(forwarder.waitingCount(), 2);
    ASSERT_EQ(rig.notices.shown.size(), 1u);
    EXPECT_TRUE(rig.notices.shown[0].text.startsWith(u"送信記録を保存できないため、メールを送らずに待っています: "_s))
        << rig.notices.shown[0].text.toStdString();

    ASSERT_TRUE(QFile::remove(QDir(rig.dir.path()).filePath(u"outbox"_s)));
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    EXPECT_EQ(deliveredPages(server),
              (std::vector{pageHeaderOf(cardMessage(1, u"&1&a"_s)), pageHeaderOf(cardMessage(2, u"&2&b"_s))}));
    EXPECT_FALSE(forwarder.waitsForWrites());
    EXPECT_EQ(rig.notices.shown.size(), 1u);
}

// A write that fails, then the program killed (its objects dropped, nothing more written) and started
// again with the disk working: each page reaches the server once, and nothing is sent while the
// writes fail. The failures come through the saver, as a full disk gives them.
TEST(Outbox, NothingIsSentTwiceOrLostWhenAWriteFailsAndTheProgramIsKilled) {
    struct Case {
        const char* name;
        QString failingPath; // the writes that fail: of paths that contain this
        bool duringData;     // the writes fail once the server has accepted DATA, not before
        int namedTwice;      // resends the log names as possibly arriving twice (RFC 1047)
    };
    const Case cases[] = {
        {"the outbox file of the new mail", u".mail"_s, false, 0},
        {"the ledger", MailForwarder::kLedgerFileName, false, 0},
        {"every file", u"/"_s, false, 0},
        {"the mark that the text goes out", u".mail"_s, true, 0},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server({kHappy, kHappy, kHappy});
        OutboxRig rig;
        const MessageRecord old = cardMessage(1, u"&1&old"_s);
        const MessageRecord page = cardMessage(2, u"&2&new"_s);
        rig.start(server.port()).cardAtStart(std::vector{old});
        ASSERT_TRUE(rig.waitIdle()) << c.name; // the first reading is on disk before the disk fails
        rig.saver.only = c.failingPath;
        if (c.duringData) {
            // The mail's file is written; its next write, the mark before its text, fails.
            rig.saver.succeedFirst = 1;
            rig.saver.failing = true;
            rig.forwarder->forwardNewMessage(page);
            rig.forwarder->cardExamined(std::vector{page, old});
        } else {
            rig.saver.failing = true;
            rig.forwarder->forwardNewMessage(page);
            rig.forwarder->cardExamined(std::vector{page, old});
        }
        ASSERT_TRUE(rig.settle(server)) << c.name;
        ASSERT_TRUE(rig.after(std::chrono::minutes(1), server)) << c.name;
        EXPECT_TRUE(deliveredPages(server).empty()) << c.name;
        for (int i = 0; i < server.connectionCount(); ++i)
            EXPECT_EQ(server.received(i).indexOf("\r\n.\r\n"), -1) << c.name << ": no mail text went out";
        EXPECT_EQ(server.connectionCount(), c.duringData ? 1 : 0) << c.name;
        EXPECT_TRUE(rig.forwarder->waitsForWrites()) << c.name;
        ASSERT_GE(rig.notices.shown.size(), 1u) << c.name;
        EXPECT_TRUE(rig.notices.shown.back().text.startsWith(u"送信記録を保存できないため"_s)) << c.name;

        // Killed; started again with the disk working.
        rig.forwarder.reset();
        rig.saver.failing = false;
        rig.start(server.port()).cardAtStart(std::vector{page, old});
        ASSERT_TRUE(rig.after(std::chrono::minutes(1), server)) << c.name;
        EXPECT_EQ(deliveredPages(server), std::vector{pageHeaderOf(page)}) << c.name;
        // And never again.
        rig.forwarder.reset();
        rig.start(server.port()).cardAtStart(std::vector{page, old});
        ASSERT_TRUE(rig.after(std::chrono::minutes(1), server)) << c.name;
        EXPECT_EQ(deliveredPages(server).size(), 1u) << c.name;
        EXPECT_EQ(rig.log().count(u"may arrive twice"_s), c.namedTwice) << c.name;
    }
}

// A disk that is full stops mail.log too: one line about the failed write, none per attempt.
TEST(Outbox, AFailingWriteIsLoggedOnceNotAtEveryRetry) {
    ScriptedSmtpServer server({kHappy});
    OutboxRig rig;
    rig.start(server.port()).cardAtStart({});
    rig.saver.only = u".mail"_s;
    rig.saver.failing = true;
    rig.forwarder->forwardNewMessage(cardMessage(1, u"&1&a"_s));
    ASSERT_TRUE(rig.settle(server));
    for (int minutes : {1, 2, 5, 10, 30, 30, 30})
        ASSERT_TRUE(rig.after(std::chrono::minutes(minutes), server));
    EXPECT_GE(rig.saver.refused, 8); // tried again on the schedule
    EXPECT_EQ(rig.log().count(u"cannot write"_s), 1) << rig.log().toStdString();
    EXPECT_EQ(rig.notices.shown.size(), 1u);
    rig.saver.failing = false;
    ASSERT_TRUE(rig.after(std::chrono::minutes(30), server));
    EXPECT_EQ(deliveredPages(server).size(), 1u);
    EXPECT_TRUE(rig.log().contains(u"sending resumes"_s));
}

// The same on a real full disk: the outbox on a tmpfs of 48 KB filled to the last byte (where this
// machine lets the test mount one). Nothing is sent while it is full; killed, freed and started
// again, the page reaches the server once.
TEST(Outbox, AFullDiskDelaysTheMailAndLosesNothingAcrossAKill) {
    OutboxRig rig;
    ASSERT_TRUE(QDir().mkpath(rig.outboxFolder()));
    const QByteArray folder = QFile::encodeName(rig.outboxFolder());
    if (::mount("vorlix-test", folder.constData(), "tmpfs", 0, "size=48k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "): the full disk is not tried";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{folder};

    ScriptedSmtpServer server({kHappy, kHappy, kHappy});
    const MessageRecord old = cardMessage(1, u"&1&old"_s);
    const MessageRecord m = cardMessage(2, u"&2&on a full disk"_s);
    rig.start(server.port()).cardAtStart(std::vector{old});
    ASSERT_TRUE(rig.settle(server));
    // The rest of the disk taken, to the last byte.
    {
        QFile filler(QDir(rig.outboxFolder()).filePath(u"filler"_s));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        while (filler.write("f", 1) == 1 && filler.flush()) {
        }
    }
    rig.forwarder->forwardNewMessage(m);
    rig.forwarder->cardExamined(std::vector{m, old});
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(rig.forwarder->waitsForWrites());

    rig.forwarder.reset(); // killed
    ASSERT_TRUE(QFile::remove(QDir(rig.outboxFolder()).filePath(u"filler"_s)));
    rig.start(server.port()).cardAtStart(std::vector{m, old});
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    rig.forwarder.reset();
    rig.start(server.port()).cardAtStart(std::vector{m, old});
    ASSERT_TRUE(rig.after(std::chrono::minutes(1), server));
    EXPECT_EQ(deliveredPages(server), std::vector{pageHeaderOf(m)});
    rig.forwarder.reset();
}

// A check that finds a page does not wait for the ledger's saves: they run on the file writer's
// thread while the event loop goes on, and the mail goes out only once they are on disk.
TEST(Outbox, TheLedgerIsWrittenOffTheWindowThreadAndTheMailWaitsForIt) {
    ScriptedSmtpServer server({kHappy});
    OutboxRig rig;
    const MessageRecord old = cardMessage(1, u"&1&old"_s);
    const MessageRecord m = cardMessage(2, u"&2&new"_s);
    rig.start(server.port()).cardAtStart(std::vector{old});
    ASSERT_TRUE(rig.settle(server));
    rig.saver.holdLedger = true;
    rig.forwarder->forwardNewMessage(m);
    rig.forwarder->cardExamined(std::vector{m, old});
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    ASSERT_TRUE(mailtest::runUntil([&] { return ticks >= 20 && rig.saver.heldLedger > 0; }, 5000));
    EXPECT_FALSE(rig.forwarder->idle());
    EXPECT_EQ(server.connectionCount(), 0); // its page is not in the ledger on disk yet
    rig.saver.holdLedger = false;
    ASSERT_TRUE(rig.settle(server));
    EXPECT_EQ(deliveredPages(server), std::vector{pageHeaderOf(m)});
    EXPECT_GT(rig.saver.ledgerSaves, 0);
    EXPECT_EQ(rig.saver.ledgerSavesOnWindowThread, 0);
}

} // namespace
