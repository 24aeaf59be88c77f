/*
 * Runs the mail forwarder against a scripted SMTP server on the local machine and compares, byte
 * for byte, what the server received and which message boxes came up. A script holds one server
 * reply per turn; a test drops, replaces or splits a reply, builds a rig, hands the forwarder a
 * page text and waits until it is idle and the server has seen its connections close. The received
 * bytes are compared after that wait, because before it they may still be incomplete. The tests at
 * the end take the reply reader and the socket error texts on their own, with no network.
 */
#include "MailTestKit.h"

#include "mail/MailText.h"
#include "mail/SmtpReplyReader.h"
#include "mail/SocketErrorCode.h"
#include "mail/SocketErrorText.h"

#include <QTcpServer>

using namespace Qt::StringLiterals;
using mailtest::page;
using Step = ScriptedSmtpServer::Step;
using Script = ScriptedSmtpServer::Script;

namespace {

const QByteArray kGreeting = "220 mail.example ESMTP\r\n";
const QByteArray kHeloOk = "250 mail.example\r\n";
const QByteArray kMailFromOk = "250 2.1.0 Ok\r\n";
const QByteArray kRcptOk = "250 2.1.5 Ok\r\n";
const QByteArray kDataOk = "354 End data with <CR><LF>.<CR><LF>\r\n";
const QByteArray kQueued = "250 2.0.0 Ok: queued as 4B2C1\r\n";
const QByteArray kBye = "221 2.0.0 Bye\r\n";

Script happyScript() {
    return {{kGreeting}, {kHeloOk}, {kMailFromOk}, {kRcptOk}, {kDataOk}, {kQueued}, {kBye}};
}
// The happy script up to (not including) the reply at `turn`, then `last`.
Script scriptFailingAt(size_t turn, Step last) {
    // The resize keeps the replies 0 to turn - 1, so `last` lands at index `turn`. With AtRcpt (3)
    // the greeting and the answers to EHLO and MAIL FROM stay, and `last` answers RCPT TO.
    Script s = happyScript();
    s.resize(turn);
    s.push_back(std::move(last));
    return s;
}
// The reply at `turn` and those after it are missing, so the server falls silent there while the
// connection stays up. AtGreeting gives an empty script: not even a greeting is sent.
Script scriptStallingAt(size_t turn) {
    Script s = happyScript();
    s.resize(turn);
    return s;
}
// The values are indexes into happyScript() and must keep its order: each names the reply that is
// due at that point, so AtMailText (5) is the answer to the mail text, not to the DATA command
// (4).
enum Turn : size_t { AtGreeting, AtHelo, AtMailFrom, AtRcpt, AtData, AtMailText, AtQuit };

// What the server receives from the program for the page "&12&Hi" to the alias 12.
const QByteArray kHelo = "EHLO example.jp\r\n";
const QByteArray kMailFrom = "MAIL FROM: <taro@example.jp>\r\n";
const QByteArray kRcpt = "RCPT TO: <hanako@example.com>\r\n";
const QByteArray kData = "DATA\r\n";
// The date is the one the rig's fake clock shows, formatted by the same function as the program
// uses, so the expected bytes hold in any time zone. The body is "Hi" in two-byte JIS (#H#i)
// followed by 95 full-width blanks, each "!!": page() pads to 101 characters, and "&12&Hi" takes 6
// of them. The Message-ID is compared after fixedMessageId() has put "id" in place of its changing
// part.
const QByteArray kMailText = "To: hanako@example.com\r\n"
                             "From: taro@example.jp\r\n"
                             "Subject: \r\n"
                             "X-Sender: <Vorlix Ver2.0> \r\n"
                             "X-Mailer: <Vorlix Ver2.0> \r\n"
                             "Date: " +
                             mailtext::mailDate(QDateTime(QDate(2026, 12, 20), QTime(10, 30, 0))).toLatin1() +
                             "\r\n"
                             "Reply-To: taro@example.jp\r\n"
                             "MIME-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
                             "Content-Transfer-Encoding: 7bit\r\n"
                             "Message-ID: <id@example.jp>\r\n"
                             "\r\n"
                             "\x1B$B#H#i" +
                             QByteArray("!!").repeated(95) + "\x1B(J\r\n.\r\n";
const QByteArray kQuit = "QUIT\r\n";
// These are the bytes the client sends, not to be confused with mailtest::kHappy, which is a
// script of server replies.
const QByteArray kHappy = kHelo + kMailFrom + kRcpt + kData + kMailText + kQuit;

const QString kServiceUnavailable = u"Error - SMTP Service Unavailable"_s;
const QString kMailboxNotAvailable = u"Requested Mailbox Not Available"_s;
const QString kServerError = u"SMTP Server Error"_s;
const QString kSyntaxError = u"Mail Command Syntax Error"_s;

struct SessionRig : mailtest::ForwarderRig {
    // The address book starts with the number of entries, then gives alias and address of each on
    // quoted lines. A test that needs another book calls addressBook() again, which overwrites
    // this one.
    SessionRig() { addressBook("1\r\n\"12\"\r\n\"hanako@example.com\"\r\n"); }

    // The count is asserted first: if no box was shown, the helper returns before it reads
    // shown[0], and a second box fails the test as well. The assertion leaves just this helper, so
    // the calling test goes on with its other checks.
    void expectOneBox(const QString& text, const QString& caption, Prompts::Icon icon, const char* name) {
        ASSERT_EQ(notices.shown.size(), 1u) << name;
        EXPECT_EQ(notices.shown[0].text, text) << name;
        EXPECT_EQ(notices.shown[0].caption, caption) << name;
        EXPECT_EQ(notices.shown[0].icon, icon) << name;
    }
    void expectErrorBox(const QString& text, const char* name) {
        expectOneBox(text, u"Error"_s, Prompts::Icon::Critical, name);
    }
};

// Each case differs in what the server says, yet ends in the same envelope, mail text and QUIT,
// with no box shown. `sent` defaults to the happy dialogue, so a case names it when the opening
// commands differ.
TEST(MailSession, SendsTheWholeDialogueByteForByteAndCloses) {
    struct Case {
        const char* name;
        Script script;
        QByteArray sent = kHappy;
    };
    const QByteArray multiLineGreeting = "220-mail.example ESMTP\r\n220 ready\r\n";
    Script splitGreeting = happyScript();
    // The cut falls at byte 24, where the line "220 ready" begins. The first receive therefore
    // holds a whole continuation line, and the client must still wait for the final line before it
    // sends EHLO.
    splitGreeting[AtGreeting] = {multiLineGreeting, {multiLineGreeting.indexOf("220 ")}};
    // A server of the designed kind knows no EHLO: HELO, then the designed dialogue.
    Script heloOnly = happyScript();
    // The 502 is put in front of the 250 that normally answers EHLO, so that 250 now answers the
    // HELO which follows. The rest of the script moves back by one turn.
    heloOnly.insert(heloOnly.begin() + AtHelo, Step{"502 5.5.1 command not implemented\r\n"});
    const Case cases[] = {
        {"one-line greeting", happyScript()},
        {"multi-line greeting split over two receives", splitGreeting},
        {"EHLO refused with 502: HELO", heloOnly, "EHLO example.jp\r\nHELO example.jp\r\n" + kHappy.mid(kHelo.size())},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server({c.script});
        SessionRig rig;
        rig.start(server.port()).ForwardIfMail(page(u"&12&Hi"_s));
        // Waiting for the forwarder alone would not do: settle() also waits for the server to see
        // the close, and by then it has recorded the last bytes, QUIT among them.
        ASSERT_TRUE(rig.settle(server)) << c.name;
        EXPECT_EQ(mailtest::fixedMessageId(server.received(0)), c.sent) << c.name;
        EXPECT_TRUE(rig.notices.shown.empty()) << c.name;
    }
}

// EHLO takes the part of the sender address after the @, MAIL FROM the whole sender, and RCPT TO
// the address found for the alias in the page text. Each must stay on its own line whatever the
// settings or the address book hold.
TEST(MailSession, HeloAndEnvelopeTakeTheirValuesOnOneLine) {
    struct Case {
        const char* name;
        QString mailAddress;
        QByteArray addressFile;
        QByteArray commands;
    };
    // With an empty sender the EHLO name is empty too, and its blank remains. The line end inside
    // the quoted address is dropped, not replaced, so "h@x", CR LF, "DATA" becomes the single
    // recipient "h@xDATA" and no command of its own. An alias missing from the book does not stop
    // the mail: the recipient is then the word None.
    const Case cases[] = {
        {"the empty sender is the null path", QString(), "1\r\n\"12\"\r\n\"h@x\"\r\n",
         "EHLO \r\nMAIL FROM: <>\r\nRCPT TO: <h@x>\r\n"},
        {"line ends in address.dat are left out", u"t@e"_s, "1\r\n\"12\"\r\n\"h@x\r\nDATA\"\r\n",
         "EHLO e\r\nMAIL FROM: <t@e>\r\nRCPT TO: <h@xDATA>\r\n"},
        {"unknown alias goes to None", u"t@e"_s, "1\r\n\"13\"\r\n\"h@x\"\r\n",
         "EHLO e\r\nMAIL FROM: <t@e>\r\nRCPT TO: <None>\r\n"},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server({happyScript()});
        SessionRig rig;
        rig.mailAddress = c.mailAddress;
        rig.addressBook(c.addressFile);
        rig.start(server.port()).ForwardIfMail(page(u"&12&Hi"_s));
        ASSERT_TRUE(rig.settle(server)) << c.name;
        // The commands are compared together with the DATA that follows, so an extra command
        // slipped in between would fail the case.
        EXPECT_TRUE(server.received(0).startsWith(QByteArray(c.commands + kData)))
            << c.name << "\n"
            << server.received(0).left(120).data();
        EXPECT_TRUE(server.received(0).endsWith("\r\n.\r\nQUIT\r\n")) << c.name;
        EXPECT_TRUE(rig.notices.shown.empty()) << c.name;
    }
}

// What reaches the SMTP envelope is one mailbox each: anything else goes to failed/ before a
// connection is made, with one box naming the alias and the address.
TEST(MailSession, AnEnvelopeThatIsNotOneMailboxIsNeverSent) {
    struct Case {
        const char* name;
        QString mailAddress;
        QByteArray address; // of the alias 12, as address.dat holds it
        bool sent;
    };
    // The first two rows are sent, which shows that the check does not refuse an ordinary address
    // or one with an IP address in brackets. The row with the NUL passes its length, 12, because a
    // plain C string would end at the NUL and test "v2@atk" instead.
    const Case cases[] = {
        {"plain address", u"taro@example.jp"_s, "v2@atk.test", true},
        {"address literal", u"taro@example.jp"_s, "v2@[192.0.2.1]", true},
        {"parameters after the address", u"taro@example.jp"_s, "v2@atk.test> NOTIFY=SUCCESS ORCPT=rfc822;evil2@x.test",
         false},
        {"a tab and a second command", u"taro@example.jp"_s, "v2@atk.test\tRCPT TO:<evil@x.test>", false},
        {"a NUL inside", u"taro@example.jp"_s, QByteArray("v2@atk\0.test", 12), false},
        {"ESC, BEL and BS", u"taro@example.jp"_s, "v2\x1B\x07\x08@atk.test", false},
        {"a 3000 character line", u"taro@example.jp"_s, QByteArray(3000, 'a') + "@atk.test", false},
        {"no domain", u"taro@example.jp"_s, "v2@", false},
        {"two @", u"taro@example.jp"_s, "v2@x@atk.test", false},
        {"the sender closes its bracket", u"taro@atk.test>RCPT TO:<evil@x.test"_s, "v2@atk.test", false},
        {"line ends in the sender", u"taro@example.jp\r\nRSET"_s, "v2@atk.test", false},
        {"a sender without @", u"taro"_s, "v2@atk.test", false},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server({happyScript()});
        SessionRig rig;
        rig.mailAddress = c.mailAddress;
        rig.addressBook("1\r\n\"12\"\r\n\"" + c.address + "\"\r\n");
        rig.start(server.port()).ForwardIfMail(page(u"&12&Hi"_s));
        ASSERT_TRUE(rig.settle(server)) << c.name;
        // Zero connections is the point of the refused cases: the address is judged before the
        // server is contacted, so not even the greeting is fetched. The forward also has to leave
        // the queue and turn up as one .mail file in failed/.
        EXPECT_EQ(server.connectionCount(), c.sent ? 1 : 0) << c.name;
        EXPECT_EQ(rig.forwarder->waitingCount(), 0) << c.name;
        const QStringList failed = QDir(QDir(rig.outboxFolder()).filePath(u"failed"_s)).entryList({u"*.mail"_s});
        EXPECT_EQ(failed.size(), c.sent ? 0 : 1) << c.name;
        if (c.sent) {
            EXPECT_TRUE(server.received(0).contains(QByteArray("RCPT TO: <" + c.address + ">\r\n"))) << c.name;
            continue;
        }
        ASSERT_EQ(rig.notices.shown.size(), 1u) << c.name;
        const QString box = rig.notices.shown[0].text;
        // Works out from the case which address is at fault. The three bad senders contain a ">",
        // contain a line feed or lack an @, and must get the box about the address in the
        // settings. In the other refused rows the sender is good, so the box must name the alias
        // 12.
        if (c.mailAddress.contains(u'@') && !c.mailAddress.contains(u'>') && !c.mailAddress.contains(u'\n'))
            EXPECT_TRUE(box.startsWith(u"アドレス帳の「12」のアドレスが正しくありません"_s)) << c.name;
        else
            EXPECT_TRUE(box.startsWith(u"設定のメールアドレスが正しくありません"_s)) << c.name;
        EXPECT_TRUE(rig.log().contains(u"kept in failed/"_s)) << c.name;
    }
}

// `received` is all that the server should have got by the end, including the closing QUIT where
// one is expected; `box` is the text of the one error box.
struct FailureCase {
    const char* name;
    Script script;
    QByteArray received;
    QString box;
};

// Every case gets its own server and rig, so boxes and received bytes cannot carry over from the
// case before. A case that does not settle in time ends the whole run, since the bytes of an
// unfinished dialogue are not worth comparing.
void runFailures(const std::vector<FailureCase>& cases, SmtpLimits limits = {}) {
    for (const FailureCase& c : cases) {
        ScriptedSmtpServer server({c.script});
        SessionRig rig;
        rig.start(server.port(), limits).ForwardIfMail(page(u"&12&Hi"_s));
        ASSERT_TRUE(rig.settle(server)) << c.name;
        rig.expectErrorBox(c.box, c.name);
        EXPECT_EQ(mailtest::fixedMessageId(server.received(0)), c.received) << c.name;
    }
}

// A refused or malformed reply shows its state's box; then QUIT, and the connection is closed.
TEST(MailSession, RefusalShowsTheBoxOfItsStateThenQuits) {
    // The code on the final line decides, not a search of the text: "550 ... limit of 250
    // recipients" is a refusal, and so is a 550 after a "250-" line. EHLO refused with 501 ends
    // the session, whereas a 502 makes it try HELO. The long greeting has 101 lines, one more than
    // the reader takes. In the last two rows QUIT appears once: after the mail text it follows the
    // refusal, and a wrong answer to QUIT does not cause another.
    runFailures({
        {"greeting refused", scriptFailingAt(AtGreeting, {"554 5.3.2 no service\r\n"}), kQuit,
         kServiceUnavailable},
        {"greeting not a reply line", scriptFailingAt(AtGreeting, {"hello there\r\n"}), kQuit,
         kServiceUnavailable},
        {"greeting over 100 lines",
         scriptFailingAt(AtGreeting, {QByteArray("220-x\r\n").repeated(100) + "220 x\r\n"}), kQuit,
         kServiceUnavailable},
        {"EHLO refused with 501", scriptFailingAt(AtHelo, {"501 5.5.4 bad\r\n"}), kHelo + kQuit, kServiceUnavailable},
        {"MAIL FROM refused", scriptFailingAt(AtMailFrom, {"550 5.7.1 sender refused\r\n"}),
         kHelo + kMailFrom + kQuit, kServiceUnavailable},
        {"RCPT TO refused", scriptFailingAt(AtRcpt, {"550 5.1.1 <hanako@example.com>: unknown\r\n"}),
         kHelo + kMailFrom + kRcpt + kQuit, kMailboxNotAvailable},
        {"refusal whose text says 250 ", scriptFailingAt(AtRcpt, {"550 5.7.1 limit of 250 recipients\r\n"}),
         kHelo + kMailFrom + kRcpt + kQuit, kMailboxNotAvailable},
        {"refusal after a first line of 250", scriptFailingAt(AtRcpt, {"250-checking\r\n550 5.1.1 no\r\n"}),
         kHelo + kMailFrom + kRcpt + kQuit, kMailboxNotAvailable},
        {"DATA refused", scriptFailingAt(AtData, {"554 5.5.1 no valid recipients\r\n"}),
         kHelo + kMailFrom + kRcpt + kData + kQuit, kServerError},
        {"mail text refused", scriptFailingAt(AtMailText, {"554 5.7.1 refused\r\n"}), kHappy, kSyntaxError},
        {"QUIT answered otherwise", scriptFailingAt(AtQuit, {"500 5.5.2 what\r\n"}), kHappy, kSyntaxError},
    });
}

// The server closes the connection where a reply was due: the box of the state, nothing more sent.
TEST(MailSession, ServerClosingMidDialogueShowsTheBoxOfItsState) {
    // An empty reply and then a close: the client gets no byte where it waits for an answer.
    // Unlike after a refusal, the expected bytes stop at the last command, as QUIT can no longer
    // be delivered.
    const Step close{"", {}, Step::Then::Close};
    runFailures({
        {"before the greeting", scriptFailingAt(AtGreeting, close), "", kServiceUnavailable},
        {"after HELO", scriptFailingAt(AtHelo, close), kHelo, kServiceUnavailable},
        {"after RCPT TO", scriptFailingAt(AtRcpt, close), kHelo + kMailFrom + kRcpt, kMailboxNotAvailable},
        {"after DATA", scriptFailingAt(AtData, close), kHelo + kMailFrom + kRcpt + kData, kServerError},
        {"after the mail text", scriptFailingAt(AtMailText, close), kHappy.chopped(kQuit.size()),
         kSyntaxError},
        {"after QUIT without 221", scriptFailingAt(AtQuit, close), kHappy, kSyntaxError},
        {"greeting cut short", scriptFailingAt(AtGreeting, {"220-mail.example\r\n", {}, Step::Then::Close}),
         "", kServiceUnavailable},
    });
}

// A server that stops answering: each state gives up after its limit (shortened here) with its box.
TEST(MailSession, StateThatWaitsPastItsLimitShowsItsBoxThenQuits) {
    SmtpLimits shortLimits;
    // The connect limit keeps its default, because in these cases the connection is made and the
    // server goes silent afterwards.
    shortLimits.greeting = shortLimits.command = shortLimits.dataReply = shortLimits.mailTextReply =
        std::chrono::milliseconds(200);
    // A first line without its final line counts as no reply, so the greeting that stops after
    // "220-" runs into the limit like a missing one. After a timeout the connection is still up,
    // which is why QUIT is expected here, but it is not sent a second time when the QUIT itself
    // goes unanswered.
    runFailures(
        {
            {"no greeting", scriptStallingAt(AtGreeting), kQuit, kServiceUnavailable},
            {"greeting stops after its first line", scriptFailingAt(AtGreeting, {"220-mail.example\r\n"}),
             kQuit, kServiceUnavailable},
            {"no reply to HELO", scriptStallingAt(AtHelo), kHelo + kQuit, kServiceUnavailable},
            {"no reply to RCPT TO", scriptStallingAt(AtRcpt), kHelo + kMailFrom + kRcpt + kQuit,
             kMailboxNotAvailable},
            {"no reply to DATA", scriptStallingAt(AtData), kHelo + kMailFrom + kRcpt + kData + kQuit,
             kServerError},
            {"no reply to the mail text", scriptStallingAt(AtMailText), kHappy, kSyntaxError},
            {"no reply to QUIT", scriptStallingAt(AtQuit), kHappy, kSyntaxError},
        },
        shortLimits);
}

TEST(MailSession, ConnectionThatCannotBeMadeShowsTheGreetingsBox) {
    SmtpLimits limits;
    // Keeps the wait for a connection well below the 20 seconds that waitIdle() allows, so a slow
    // failure still ends in the box and not in a test timeout.
    limits.connect = std::chrono::seconds(3);
    struct Case {
        const char* name;
        QString server;
    };
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe goes out of scope at
        // the closing brace, which closes the port again and leaves a number where a connection is
        // refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // Names under .invalid are reserved and never resolve, so the second case fails at the name
    // lookup before the port matters. Both failures show the same box as a missing greeting.
    for (const Case& c : {Case{"refused", u"127.0.0.1"_s}, Case{"unknown host", u"no-such-host.invalid"_s}}) {
        SessionRig rig;
        rig.server = c.server;
        rig.start(closedPort, limits).ForwardIfMail(page(u"&12&Hi"_s));
        // There is no scripted server to settle with, so idleness of the forwarder is all there is
        // to wait for.
        ASSERT_TRUE(rig.waitIdle()) << c.name;
        rig.expectErrorBox(kServiceUnavailable, c.name);
    }
}

// Every reply of the dialogue, a multi-line greeting among them, cut in two at every byte position.
TEST(MailSession, AcceptsRepliesCutAtEveryBytePosition) {
    Script base = happyScript();
    base[AtGreeting] = {"220-mail.example ESMTP\r\n220 ready\r\n"};
    std::vector<Script> scripts;
    // Cuts run from 1 to size - 1, so neither piece is empty. The greeting of 35 bytes gives 34
    // scripts, and the seven replies together give 157, each with a single cut in a single reply.
    for (size_t turn = 0; turn < base.size(); ++turn)
        for (qsizetype cut = 1; cut < base[turn].reply.size(); ++cut) {
            Script s = base;
            s[turn].cuts = {cut};
            scripts.push_back(std::move(s));
        }
    // One server plays the scripts in turn, one per connection, so connection i belongs to
    // scripts[i] and a failure names the position of its cut.
    ScriptedSmtpServer server(scripts);
    server.cutPause = std::chrono::milliseconds(2);
    SessionRig rig;
    MailForwarder& forwarder = rig.start(server.port());
    // All the forwards are queued before the event loop runs again; they are then worked off one
    // connection after another, hence the longer limit of 120 seconds below.
    for (size_t i = 0; i < scripts.size(); ++i)
        forwarder.ForwardIfMail(page(u"&12&Hi"_s));
    ASSERT_TRUE(rig.settle(server, 120000));
    ASSERT_EQ(server.connectionCount(), static_cast<int>(scripts.size()));
    for (int i = 0; i < server.connectionCount(); ++i)
        EXPECT_EQ(mailtest::fixedMessageId(server.received(i)), kHappy) << "connection " << i;
    EXPECT_TRUE(rig.notices.shown.empty());
}

// The server resets the connection while the mail text is still going out.
TEST(MailSession, FailedSendShowsTheSocketErrorAndCloses) {
    // The DATA command is still answered with 354, so that the client starts on the mail text; the
    // reset comes once bytes of that text arrive.
    Script script = scriptFailingAt(AtData, {kDataOk, {}, Step::Then::ResetOnBytes});
    ScriptedSmtpServer server({script});
    // The server takes in little, so the mail of the largest signature is still going out.
    server.limitReceiveBuffer(4096);
    SessionRig rig;
    rig.signature = 1;
    // Each line is 64 characters and a line end, 66 bytes. Dividing three quarters of the greatest
    // signature size by 66 gives a file of whole lines that stays below the limit.
    mailtest::writeFile(rig.dir.path(), u"signature.dat"_s,
                        QByteArray(64, 'x').append("\r\n").repeated(mailtext::kMaxSignatureBytes * 3 / 4 / 66));
    rig.start(server.port()).ForwardIfMail(page(u"&12&Hi"_s));
    ASSERT_TRUE(rig.settle(server));
    // A failure while sending is reported differently from a refused state: the text is "send:"
    // and the socket error in words (the text of 10054), with an exclamation icon and the
    // program's name as caption.
    rig.expectOneBox(u"send:リモートホストから切断された。"_s, u"Vorlix"_s, Prompts::Icon::Exclamation,
                     "reset");
}

TEST(MailSession, SendsAMailOfAnyLengthWhole) {
    ScriptedSmtpServer server({happyScript()});
    SessionRig rig;
    rig.signature = 1;
    // 200 lines of 27 bytes make 5400 bytes of signature, far more than the one-line body, and
    // every byte must arrive in order.
    const QByteArray signature = QByteArray("0123456789 signature line\r\n").repeated(200);
    mailtest::writeFile(rig.dir.path(), u"signature.dat"_s, signature);
    rig.start(server.port()).ForwardIfMail(page(u"&12&Hi"_s));
    ASSERT_TRUE(rig.settle(server));
    EXPECT_TRUE(rig.notices.shown.empty());
    // The body's return to single-byte characters and its line end come first, then an empty line,
    // the signature, another empty line and the closing dot.
    EXPECT_TRUE(server.received(0).endsWith(QByteArray("\x1B(J\r\n\r\n" + signature + "\r\n.\r\n" + kQuit)));
}

TEST(MailSession, QueuedForwardsRunInOrderAndARefusalDoesNotStopTheNext) {
    // The scripts go to the connections in order, so the refusal meets the second forward. Its
    // dialogue must end with RCPT TO and QUIT, without DATA.
    ScriptedSmtpServer server(
        {happyScript(), scriptFailingAt(AtRcpt, {"550 5.1.1 unknown\r\n"}), happyScript()});
    SessionRig rig;
    rig.addressBook("3\r\n\"1\"\r\n\"one@x\"\r\n\"2\"\r\n\"two@x\"\r\n\"3\"\r\n\"three@x\"\r\n");
    MailForwarder& forwarder = rig.start(server.port());
    forwarder.ForwardIfMail(page(u"&1&first"_s));
    forwarder.ForwardIfMail(page(u"&2&second"_s));
    forwarder.ForwardIfMail(page(u"&3&third"_s));
    // Checked before the event loop has had a chance to run, so the three forwards must already
    // count as unfinished.
    EXPECT_FALSE(forwarder.idle());
    ASSERT_TRUE(rig.settle(server));
    ASSERT_EQ(server.connectionCount(), 3);
    EXPECT_TRUE(server.received(0).contains("RCPT TO: <one@x>\r\n"));
    // Full-width letters in JIS are "#" followed by the ASCII letter, so "first" reads #f#i#r#s#t;
    // the "!!" after it is the first padding blank.
    EXPECT_TRUE(server.received(0).contains("\r\n\r\n\x1B$B#f#i#r#s#t!!"));
    EXPECT_TRUE(server.received(0).endsWith("\r\n.\r\nQUIT\r\n"));
    EXPECT_TRUE(server.received(1).endsWith("RCPT TO: <two@x>\r\nQUIT\r\n"));
    EXPECT_TRUE(server.received(2).contains("RCPT TO: <three@x>\r\n"));
    EXPECT_TRUE(server.received(2).contains("\r\n\r\n\x1B$B#t#h#i#r#d!!"));
    EXPECT_TRUE(server.received(2).endsWith("\r\n.\r\nQUIT\r\n"));
    // This also proves that the first and third forward showed nothing, since exactly one box is
    // allowed.
    rig.expectErrorBox(kMailboxNotAvailable, "second forward");
}

// Feeds each reply twice, in one piece and byte by byte, and expects the same verdict, because TCP
// may deliver a reply in pieces of any size.
TEST(SmtpReplyReader, JudgesTheFinalLineOfACompleteReply) {
    using Status = SmtpReplyReader::Status;
    struct Case {
        const char* name;
        QByteArray reply;
        Status status;
        int code;
    };
    // The limits are tested on both sides. A reply of 100 lines is complete and one of 101 is
    // malformed. "250 ", 65530 characters and CR LF make exactly 65536 bytes and pass; 65540 bytes
    // with no line end are refused without waiting for more. A final line counts once its line
    // feed is there, so "220 b" alone leaves the reply incomplete.
    const Case cases[] = {
        {"one line", "250 ok\r\n", Status::Complete, 250},
        {"continuation lines", "250-a\r\n250-b\r\n250 c\r\n", Status::Complete, 250},
        {"code alone", "354\r\n", Status::Complete, 354},
        {"line end without CR", "221 bye\n", Status::Complete, 221},
        {"final line still to come", "220-a\r\n220 b", Status::Incomplete, 0},
        {"100 lines", QByteArray("250-x\r\n").repeated(99) + "250 x\r\n", Status::Complete, 250},
        {"101 lines", QByteArray("250-x\r\n").repeated(100) + "250 x\r\n", Status::Malformed, 0},
        {"64 KB", "250 " + QByteArray(64 * 1024 - 6, 'x') + "\r\n", Status::Complete, 250},
        {"over 64 KB without a line end", "250 " + QByteArray(64 * 1024, 'x'), Status::Malformed, 0},
        {"not a reply line", "hello\r\n", Status::Malformed, 0},
        {"two digits", "25 ok\r\n", Status::Malformed, 0},
        {"no blank after the code", "250ok\r\n", Status::Malformed, 0},
    };
    for (const Case& c : cases) {
        SmtpReplyReader whole;
        EXPECT_EQ(whole.feed(c.reply), c.status) << c.name;
        SmtpReplyReader bytewise;
        // Stops at the first verdict, so a reader that has finished is not fed again; a malformed
        // reply may be recognised before its last byte.
        for (qsizetype i = 0; i < c.reply.size() && bytewise.status() == Status::Incomplete; ++i)
            bytewise.feed(c.reply.sliced(i, 1));
        EXPECT_EQ(bytewise.status(), c.status) << c.name;
        // A code has meaning for a complete reply alone; the 0 in the other rows is not compared.
        if (c.status == Status::Complete) {
            EXPECT_EQ(whole.code(), c.code) << c.name;
            EXPECT_EQ(bytewise.code(), c.code) << c.name;
        }
    }
}

// Numbers with a text of their own give that text; others, including 0 and negative ones, come
// back as the number in parentheses.
TEST(SocketErrorText, GivesTheTextOfAWindowsSocketsNumberOrTheNumber) {
    struct Case {
        int code;
        QString text;
    };
    for (const Case& c :
         {Case{10004, u"呼び出しが取り消された。"_s}, Case{10054, u"リモートホストから切断された。"_s},
          Case{10061, u"接続が拒否された。"_s}, Case{11004, u"データレコードの型が要求されていない。"_s},
          Case{10059, u"(10059)"_s}, Case{0, u"(0)"_s}, Case{-1, u"(-1)"_s}})
        EXPECT_EQ(SocketErrorText(c.code), c.text) << c.code;
}

TEST(SocketErrorText, SocketErrorsOfEverySystemMapOntoWindowsSocketsNumbers) {
    using E = QAbstractSocket::SocketError;
    struct Case {
        E error;
        const char* message;
        int code;
    };
    // Qt reports several causes as the one value NetworkError, so there the message text decides:
    // timed out gives 10060, host unreachable 10065, network unreachable 10051, and any other text
    // such as "Unknown error" falls back to 10050. The other errors in the list each have a number
    // of their own.
    for (const Case& c :
         {Case{E::RemoteHostClosedError, "The remote host closed the connection", 10054},
          Case{E::ConnectionRefusedError, "Connection refused", 10061},
          Case{E::SocketTimeoutError, "Socket operation timed out", 10060},
          Case{E::NetworkError, "Connection timed out", 10060},
          Case{E::NetworkError, "Host unreachable", 10065},
          Case{E::NetworkError, "Network unreachable", 10051}, Case{E::NetworkError, "Unknown error", 10050},
          Case{E::HostNotFoundError, "Host not found", 11001},
          Case{E::SocketResourceError, "Too many open files", 10055},
          Case{E::AddressInUseError, "Address in use", 10048}})
        EXPECT_EQ(socketErrorCode(c.error, QString::fromLatin1(c.message)), c.code) << c.message;
}

} // namespace
