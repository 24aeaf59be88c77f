/*
 * Checks which page texts become mails, to whom they go and what body arrives. Each row of one
 * table is first classified, then handed to a forwarder with its own folder and loopback server.
 * Rows that are not mail must leave the forwarder idle; for the others the recipient and body are
 * cut out of the bytes the server received and compared with the row. Decoding uses a converter
 * separate from the program's encoder, so an encoding mistake cannot cancel itself out.
 */
#include "MailTestKit.h"

#include "mail/MailRequest.h"

using namespace Qt::StringLiterals;
using mailtest::page;

namespace {

// One reply for each stage of a session: connection, hello, MAIL FROM, RCPT TO, DATA, end of the
// message, QUIT.
const QByteArray kAnyReply[] = {"220 ok\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n",
                                "354 go\r\n", "250 ok\r\n", "221 bye\r\n"};

ScriptedSmtpServer::Script acceptingScript() {
    ScriptedSmtpServer::Script s;
    for (const QByteArray& r : kAnyReply)
        s.push_back({r});
    return s;
}

// The mail as the server received it: the recipient of RCPT TO and the body, decoded by the
// system's ISO-2022-JP converter.
struct Delivered {
    QString recipient;
    QString body;
};

// Returns empty fields when a marker is missing, so the comparison with the row fails instead of
// slicing out of range.
Delivered deliveredOf(const QByteArray& received) {
    const qsizetype rcpt = received.indexOf("RCPT TO: <");
    const qsizetype rcptEnd = received.indexOf(">\r\n", rcpt);
    // The body starts after the blank line that ends the headers. A failed search gives -1 + 4 =
    // 3, which the check for less than 4 catches.
    const qsizetype bodyStart = received.indexOf("\r\n\r\n", received.indexOf("DATA\r\n")) + 4;
    const qsizetype bodyEnd = received.lastIndexOf("\r\n.\r\n");
    if (rcpt < 0 || rcptEnd < 0 || bodyStart < 4 || bodyEnd < bodyStart)
        return {};
    const std::optional<QString> body =
        iconvDecode("ISO-2022-JP", received.sliced(bodyStart, bodyEnd - bodyStart));
    // The 10 is the length of "RCPT TO: <". A body that cannot be decoded becomes "?", which
    // matches no row.
    return {QString::fromLatin1(received.sliced(rcpt + 10, rcptEnd - rcpt - 10)), body.value_or(u"?"_s)};
}

// In the rows, a message text is followed by the blanks that fill its field, and so is a body,
// as ideographic spaces.
TEST(ForwardIfMail, ForwardsMailRequestsToTheAliasAddressAndNothingElse) {
    struct Case {
        const char* name;
        QString text;
        QByteArray addressFile; // empty: no address.dat
        QString kind;
        QString recipient; // for "Mail"
        QString body;      // for "Mail": the full-width body without the field's blanks
    };
    const QByteArray book12 = "1\r\n\"12\"\r\n\"hanako@example.com\"\r\n";
    // An alias is the exact text between the first two &, so "12 " and "AB" miss the entries "12"
    // and "ab". A mail without a matching entry is still sent, to the recipient "None".
    const Case cases[] = {
        {"alias with an entry", u"&12&Hi there"_s, book12, u"Mail"_s, u"hanako@example.com"_s,
         u"Ｈｉ　ｔｈｅｒｅ"_s},
        {"help request", u"&0&call me"_s, book12, u"Help"_s, {}, {}},
        {"no & first", u"Hi & bye"_s, book12, u"Normal"_s, {}, {}},
        {"no second &", u"&12 Hi"_s, book12, u"Normal"_s, {}, {}},
        {"leading blank", u" &12&Hi"_s, book12, u"Normal"_s, {}, {}},
        {"empty alias with an entry", u"&&Hi"_s, "1\r\n\"\"\r\n\"empty@x\"\r\n", u"Mail"_s, u"empty@x"_s,
         u"Ｈｉ"_s},
        {"empty alias without an entry", u"&&Hi"_s, book12, u"Mail"_s, u"None"_s, u"Ｈｉ"_s},
        {"further & belongs to the body", u"&1&2&3"_s, "1\r\n\"1\"\r\n\"one@x\"\r\n", u"Mail"_s, u"one@x"_s,
         u"２＆３"_s},
        {"first of two equal aliases", u"&12&Hi"_s,
         "2\r\n\"12\"\r\n\"first@x\"\r\n\"12\"\r\n\"second@x\"\r\n", u"Mail"_s, u"first@x"_s, u"Ｈｉ"_s},
        {"alias in capitals", u"&AB&Hi"_s, "1\r\n\"ab\"\r\n\"ab@x\"\r\n", u"Mail"_s, u"None"_s, u"Ｈｉ"_s},
        {"alias with a trailing blank", u"&12 &Hi"_s, book12, u"Mail"_s, u"None"_s, u"Ｈｉ"_s},
        {"no address.dat", u"&12&Hi"_s, {}, u"Mail"_s, u"None"_s, u"Ｈｉ"_s},
        {"Japanese text", u"&12&今日は遅れます"_s, book12, u"Mail"_s, u"hanako@example.com"_s,
         u"今日は遅れます"_s},
    };
    for (const Case& c : cases) {
        const QString text = page(c.text);
        EXPECT_EQ(mailrequest::ClassifyMessage(text), c.kind) << c.name;

        ScriptedSmtpServer server({acceptingScript()});
        mailtest::ForwarderRig rig;
        if (!c.addressFile.isEmpty())
            rig.addressBook(c.addressFile);
        MailForwarder& forwarder = rig.start(server.port());
        forwarder.ForwardIfMail(text);
        if (c.kind != u"Mail") {
            // Checked straight after the call, before any waiting, so a queued mail would still
            // show.
            EXPECT_TRUE(forwarder.idle()) << c.name; // nothing queued, nothing sent
            continue;
        }
        ASSERT_TRUE(rig.settle(server)) << c.name;
        ASSERT_EQ(server.connectionCount(), 1) << c.name;
        const Delivered d = deliveredOf(server.received(0));
        EXPECT_EQ(d.recipient, c.recipient) << c.name;
        // The blanks are counted from the whole text, alias included: "&12&Hi" has 6 characters,
        // so kTextField - 6 spaces follow the two letters of the body.
        EXPECT_EQ(d.body, c.body + QString(mailtest::kTextField - c.text.size(), u'\u3000')) << c.name;
        EXPECT_TRUE(rig.notices.shown.empty()) << c.name;
    }
}

} // namespace
