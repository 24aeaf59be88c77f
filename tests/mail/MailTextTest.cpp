/*
 * Checks how a mail is put together as text and then as bytes, without a server. The small
 * functions come first: doubling of lone dots, widening of the body, and the date line. The
 * composer tests then read a signature file from a temporary folder, build header, body and
 * signature into one text, and follow it into ISO-2022-JP and the dot-stuffed form that DATA
 * sends. A fake clock and a fixed Message-ID make the results repeatable.
 */
#include "MailTestKit.h"

#include "mail/MailComposer.h"
#include "mail/MailText.h"
#include "mail/SmtpData.h"
#include "text/Cp932.h"
#include "text/FullWidth.h"

#include <QFile>
#include <QLocale>

#include <ctime>
#include <vector>

using namespace mailtext;
using namespace Qt::StringLiterals;

namespace {

// The escape sequence with which ISO-2022-JP returns from two-byte to single-byte characters.
const QByteArray kToSingleByte = QByteArrayLiteral("\x1B(J");

TEST(DoubleLoneDots, DoublesEveryLoneDotLineBetweenLineEnds) {
    struct Case {
        QString in, out;
    };
    // A dot is doubled when a CR LF stands on both sides of it. Two such lines in a row share the
    // CR LF between them, so a search that used it up with the first would miss the second. A dot
    // at the very start or end lacks one of the two and stays as it is.
    for (const Case& c :
         {Case{u"a\r\n.\r\nb"_s, u"a\r\n..\r\nb"_s}, Case{u"a\r\n.\r\n.\r\nb"_s, u"a\r\n..\r\n..\r\nb"_s},
          Case{u".\r\nb"_s, u".\r\nb"_s}, // at the very start
          Case{u"a\r\n."_s, u"a\r\n."_s}, // at the very end
          Case{u"a\r\n..\r\nb"_s, u"a\r\n..\r\nb"_s}, Case{u"a\r\n. \r\nb"_s, u"a\r\n. \r\nb"_s}})
        EXPECT_EQ(DoubleLoneDots(c.in), c.out) << qPrintable(c.in);
}

TEST(MailBodyText, LineEndsBecomeCrLfAndTheRestFullWidth) {
    struct Case {
        QString in, out;
    };
    // Line ends are unified first, then lone dots doubled, then the rest widened: "a", LF, ".",
    // LF, "b" ends up with two full-width dots on the middle line. LF followed by CR counts as two
    // line ends, while CR LF is one. A half-width kana and its voice mark merge into one character
    // where code page 932 has it.
    for (const Case& c : {
             Case{u"abc"_s, u"ａｂｃ"_s},
             Case{u"a b"_s, u"ａ　ｂ"_s},
             Case{u"~\\\"'"_s, u"～＼＂＇"_s},
             Case{u"ｶﾞｷﾞﾊﾟｳﾞ"_s, u"ガギパヴ"_s},
             Case{u"ﾞaﾟ"_s, u"゛ａ゜"_s},     // marks with nothing to merge into
             Case{u"ﾜﾞﾀﾞﾟ"_s, u"ワ゛ダ゜"_s}, // no voiced wa in code page 932; one mark per kana
             Case{u"ｱｰ｡｢･｣"_s, u"アー。「・」"_s},
             Case{u"漢字\t"_s, u"漢字\t"_s},
             Case{u"a\rb\nc\r\nd\n\re"_s, u"ａ\r\nｂ\r\nｃ\r\nｄ\r\n\r\nｅ"_s},
             Case{u"a\n.\nb"_s, u"ａ\r\n．．\r\nｂ"_s},
         })
        EXPECT_EQ(mailBodyText(c.in), c.out) << qPrintable(c.in);
}

TEST(MailDate, IsEnglishWithTheZoneWhateverTheLocale) {
    // Holds the default locale so that it can be put back at the end; the checks in between do not
    // abort, so the restore is reached even when one fails.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const auto at = [](QDate d, QTime t, int offsetMinutes) {
        return QDateTime(d, t, Qt::OffsetFromUTC, offsetMinutes * 60);
    };
    EXPECT_EQ(mailDate(at(QDate(2026, 12, 20), QTime(10, 46, 39), 9 * 60)), u"Sun, 20 Dec 2026 10:46:39 +0900");
    EXPECT_EQ(mailDate(at(QDate(2027, 1, 4), QTime(9, 5, 0), 0)), u"Mon, 4 Jan 2027 09:05:00 +0000");
    EXPECT_EQ(mailDate(at(QDate(2027, 5, 1), QTime(23, 59, 59), -(3 * 60 + 30))), u"Sat, 1 May 2027 23:59:59 -0330");
    QLocale::setDefault(before);
}

// A local date and time carries the zone's offset at that moment, on both sides of each change of
// the clocks, as Qt reckons it.
TEST(MailDate, LocalTimeCarriesTheZonesOffsetThen) {
    const QByteArray before = qgetenv("TZ");
    struct Case {
        const char* zone;
        QDateTime when;
    };
    // These are local times with no zone of their own, so the offset read inside the loop has to
    // follow the TZ set there.
    const auto local = [](QDate d, QTime t) { return QDateTime(d, t); };
    const std::vector<Case> cases = {
        {"Asia/Tokyo", local(QDate(2026, 12, 20), QTime(10, 30))},
        {"Europe/Berlin", local(QDate(2027, 3, 28), QTime(1, 30))},  // before the spring change
        {"Europe/Berlin", local(QDate(2027, 3, 28), QTime(3, 30))},  // after it
        {"Europe/Berlin", local(QDate(2027, 10, 31), QTime(1, 30))}, // summer time still
        {"Europe/Berlin", local(QDate(2027, 10, 31), QTime(12, 0))}, // winter time again
        {"America/St_Johns", local(QDate(2027, 1, 15), QTime(8, 0))},
        {"America/St_Johns", local(QDate(2027, 7, 15), QTime(8, 0))},
    };
    int checked = 0;
    for (const Case& c : cases) {
        // Without its zone file the C library falls back to UTC, and the case would say nothing
        // about the zone it names.
        if (!QFile::exists(u"/usr/share/zoneinfo/"_s + QString::fromLatin1(c.zone)))
            continue;
        qputenv("TZ", c.zone);
        // Makes the C library read the changed TZ; setting the variable alone need not take
        // effect.
        tzset();
        const int minutes = c.when.offsetFromUtc() / 60;
        // The sign is split off before dividing, so hours and minutes both come out positive: -210
        // minutes gives 210, then 3 and 30, and with the sign "-0330".
        const int magnitude = minutes < 0 ? -minutes : minutes;
        const QString zone = QString::asprintf("%c%02d%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        EXPECT_TRUE(mailDate(c.when).endsWith(u' ' + zone)) << c.zone << ' ' << qPrintable(mailDate(c.when));
        ++checked;
    }
    // A null value means TZ was not set at all, which differs from set but empty. The restore
    // comes before the skip below, because GTEST_SKIP returns from the test.
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
    if (checked == 0)
        GTEST_SKIP() << "no zone files in /usr/share/zoneinfo";
}

// The composer is built from the members above it, so it must stay declared last. Tests change
// signature and mailAddress after that and expect the next mail to show it, so the settings have
// to refer to these members and not hold copies.
struct ComposerRig {
    QTemporaryDir dir;
    QString server;
    QString mailAddress = QStringLiteral("taro@example.jp");
    qint16 signature = 0;
    FakeClock clock{QDateTime(QDate(2026, 12, 20), QTime(10, 30, 0))};
    MailComposer composer{MailSettings{server, mailAddress, signature}, clock, dir.path()};
};

// Uses the same moment as the rig's clock, and ends with the empty line that separates header and
// body.
const QString kHeader = u"To: hanako@example.com\r\n"
                        u"From: taro@example.jp\r\n"
                        u"Subject: \r\n"
                        u"X-Sender: <Vorlix Ver2.0> \r\n"
                        u"X-Mailer: <Vorlix Ver2.0> \r\n"
                        u"Date: "_s + mailDate(QDateTime(QDate(2026, 12, 20), QTime(10, 30, 0))) + u"\r\n"
                        u"Reply-To: taro@example.jp\r\n"
                        u"MIME-Version: 1.0\r\n"
                        u"Content-Type: text/plain; charset=ISO-2022-JP\r\n"
                        u"Content-Transfer-Encoding: 7bit\r\n"
                        u"Message-ID: <id@example.jp>\r\n"
                        u"\r\n"_s;

// The composed text is the message; the session's DATA adds the closing "." line (smtpdata::dataOf).
TEST(ComposeMailText, WithoutSignatureEndsWithTheBody) {
    ComposerRig rig;
    // The file is there but signature is 0, so none of it may appear. The two trailing blanks of
    // the body are kept and widened.
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), "ignored\r\n");
    EXPECT_EQ(mailtest::fixedMessageId(rig.composer.ComposeMailText(QStringLiteral("hanako@example.com"), QStringLiteral("Hi  "))),
              kHeader + u"Ｈｉ　　\r\n");
}

TEST(ComposeMailText, WithSignatureAppendsItsLinesAfterAnEmptyLine) {
    ComposerRig rig;
    rig.signature = 1;
    // Shift_JIS, a lone CR ending the first line, the last line without a line end.
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"),
                        cp932::encode(u"山田 太郎\r-- \r\n\r\nｶﾀｶﾅ 090-1234"_s).bytes);
    // The signature keeps its half-width characters, unlike the body. Its lone CR becomes CR LF,
    // the last line gets the line end it lacked, and an empty line closes the text.
    EXPECT_EQ(mailtest::fixedMessageId(rig.composer.ComposeMailText(QStringLiteral("hanako@example.com"), QStringLiteral("Hi"))),
              kHeader + u"Ｈｉ\r\n\r\n山田 太郎\r\n-- \r\n\r\nｶﾀｶﾅ 090-1234\r\n\r\n");
}

TEST(ComposeMailText, MissingSignatureFileIsAnEmptySignature) {
    ComposerRig rig;
    rig.signature = 1;
    // The three line ends are the body's own, the empty line before the signature and the one
    // after it.
    EXPECT_EQ(mailtest::fixedMessageId(rig.composer.ComposeMailText(QStringLiteral("hanako@example.com"), QStringLiteral("Hi"))),
              kHeader + u"Ｈｉ\r\n\r\n\r\n");
}

TEST(ComposeMailText, ReadsTheSignatureAnewForEveryMail) {
    ComposerRig rig;
    rig.signature = 1;
    // The same composer is used for both mails, so a signature kept from the first would show up
    // in the second.
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), "first\r\n");
    EXPECT_TRUE(rig.composer.ComposeMailText({}, {}).endsWith(u"\r\nfirst\r\n\r\n"));
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), "second\r\n");
    EXPECT_TRUE(rig.composer.ComposeMailText({}, {}).endsWith(u"\r\nsecond\r\n\r\n"));
}

TEST(ComposeMailText, SignatureLinesBeginningWithADotAreDotStuffedInTheData) {
    ComposerRig rig;
    rig.signature = 1;
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), ".\r\nQUIT\r\n.sig\r\na.b\r\n");
    // An undoubled dot line here would end the mail early and leave "QUIT" to be read as a
    // command. Every line that begins with a dot gets a second one, ".sig" included; the dot
    // inside "a.b" does not count.
    EXPECT_TRUE(smtpdata::dataOf(rig.composer.MailBuffer({}, QStringLiteral("Hi")))
                    .endsWith("\r\n\r\n..\r\nQUIT\r\n..sig\r\na.b\r\n\r\n.\r\n"));
}

// A signature line longer than a mail line can be goes out as several, each within SMTP's limit.
TEST(ComposeMailText, ALongSignatureLineIsSplitWithinTheLineLimit) {
    ComposerRig rig;
    rig.signature = 1;
    // 1500 two-byte characters make a line of 3000 bytes, about three times what SMTP allows. The
    // split must fall between characters, so all 1500 are counted again after decoding.
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), cp932::encode(QString(1500, u'署')).bytes);
    const QByteArray message = rig.composer.MailBuffer({}, QStringLiteral("Hi"));
    QString why;
    EXPECT_TRUE(smtpdata::isSendable(message, &why)) << why.toStdString();
    EXPECT_EQ(iconvDecode("ISO-2022-JP", message)->count(u'署'), 1500);
}

TEST(ComposeMailText, HeaderValuesCannotBreakTheirLines) {
    ComposerRig rig;
    rig.mailAddress = QStringLiteral("taro@example.jp\r\nBcc: x@y");
    const QString text = rig.composer.ComposeMailText(QStringLiteral("a@b\nX-Evil: 1"), QStringLiteral("Hi"));
    // CR and LF are removed and the pieces joined, so the would-be header lines end up as part of
    // the value. The sender is used twice, in From and in Reply-To, and both places are checked.
    EXPECT_TRUE(text.startsWith(u"To: a@bX-Evil: 1\r\nFrom: taro@example.jpBcc: x@y\r\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(u"\r\nReply-To: taro@example.jpBcc: x@y\r\n"));
}

TEST(MailBuffer, IsTheComposedTextInIso2022Jp) {
    ComposerRig rig;
    const QByteArray bytes = mailtest::fixedMessageId(
        rig.composer.MailBuffer(QStringLiteral("hanako@example.com"), QStringLiteral("今日は遅れます")));
    // The header is plain ASCII, which has the same bytes in code page 932 as in ISO-2022-JP, so
    // it can be compared directly. The body must switch back to single-byte before its line end.
    EXPECT_TRUE(bytes.startsWith(cp932::encode(kHeader).bytes));
    EXPECT_TRUE(bytes.endsWith(QByteArray(kToSingleByte + "\r\n")));
    EXPECT_EQ(iconvDecode("ISO-2022-JP", bytes), kHeader + u"今日は遅れます\r\n");
}

} // namespace
