#include "MailTestKit.h"

#include "mail/MailComposer.h"
#include "mail/MailText.h"
#include "text/Cp932.h"
#include "text/FullWidth.h"

#include <QFile>
#include <QLocale>

#include <ctime>
#include <vector>

using namespace mailtext;
using mailtest::iconvDecode;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kToDoubleByte = QByteArrayLiteral("\x1B$B");
const QByteArray kToSingleByte = QByteArrayLiteral("\x1B(J");

QByteArray jis(quint16 code) {
    QByteArray pair(2, '\0');
    pair[0] = static_cast<char>(code >> 8);
    pair[1] = static_cast<char>(code & 0xFF);
    return pair;
}

TEST(SjisToJis, MapsTheRowStartsOfJisX0208) {
    struct Case {
        quint16 sjis, jis;
    };
    for (const Case c : {Case{0x8140, 0x2121}, Case{0x82A0, 0x2422}, Case{0x8341, 0x2522},
                         Case{0x889F, 0x3021}, Case{0x8ABF, 0x3441}, Case{0xE040, 0x5F21}})
        EXPECT_EQ(SjisToJis(c.sjis), c.jis) << std::hex << c.sjis;
}

// Every JIS X 0208 character of code page 932, through the arithmetic, must read back as the same
// character in the system's own ISO-2022-JP decoder as the Shift_JIS code does in its Shift_JIS
// decoder (both glibc's, so both use the JIS view of the few characters Windows maps otherwise).
TEST(SjisToJis, AgreesWithTheSystemDecoderOnEveryJisX0208Character) {
    int checked = 0;
    for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
        if (!cp932::isLeadByte(static_cast<unsigned char>(lead)) || lead == 0x87 || lead == 0xED ||
            lead == 0xEE)
            continue; // NEC special characters and the NEC-selected IBM rows are beyond JIS X 0208
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const auto code = static_cast<quint16>(lead << 8 | trail);
            const char16_t ch = cp932::charOf(code);
            if (cp932::codeOf(ch) != code)
                continue; // no character here (or one whose own code is elsewhere)
            const QByteArray sjis = jis(code);
            const std::optional<QString> expected = iconvDecode("SHIFT_JIS", sjis);
            const std::optional<QString> actual = iconvDecode(
                "ISO-2022-JP", kToDoubleByte + jis(SjisToJis(code)) + QByteArrayLiteral("\x1B(B"));
            ASSERT_TRUE(expected && actual) << std::hex << code;
            ASSERT_EQ(actual->size(), 1) << std::hex << code;
            EXPECT_EQ(*actual, *expected) << std::hex << code;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6879); // the whole of JIS X 0208
}

TEST(EncodeMailText, WritesEscapesOnlyWhereTheModeChanges) {
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"full-width letters", u"ａｂｃ\r\n"_s, kToDoubleByte + "#a#b#c" + kToSingleByte + "\r\n"},
        {"single-byte only", u"To: a@b\r\n"_s, "To: a@b\r\n"},
        {"two double-byte share one escape", u"あい\r\n"_s, kToDoubleByte + "$\"$$" + kToSingleByte + "\r\n"},
        {"single-byte between double-byte", u"あaい\r\n"_s,
         kToDoubleByte + "$\"" + kToSingleByte + "a" + kToDoubleByte + "$$" + kToSingleByte + "\r\n"},
        {"half-width katakana as full-width kana", u"ｱﾊﾟ\r\n"_s, kToDoubleByte + "%\"%Q" + kToSingleByte + "\r\n"},
        {"other bytes from 0x80 as geta", QString(QChar(0x80)) + QChar(0xF8F0) + QChar(0xF8F3) + u"\r\n",
         kToDoubleByte + "\".\".\"." + kToSingleByte + "\r\n"},
        {"windows tilde is the JIS wave dash", u"～\r\n"_s, kToDoubleByte + "!A" + kToSingleByte + "\r\n"},
        {"IBM kanji through its NEC-selected twin", u"髙橋\r\n"_s,
         kToDoubleByte + jis(0x7C62) + jis(0x3636) + kToSingleByte + "\r\n"},
        {"IBM small numeral lands in row 92", u"ⅰ\r\n"_s,
         kToDoubleByte + jis(0x7C71) + kToSingleByte + "\r\n"},
        {"NEC special character in row 13", u"①\r\n"_s, kToDoubleByte + jis(0x2D21) + kToSingleByte + "\r\n"},
        {"character with a JIS code keeps it", u"∵\r\n"_s,
         kToDoubleByte + jis(0x2268) + kToSingleByte + "\r\n"},
        {"user-defined character as geta", QString(QChar(0xE000)) + u"\r\n",
         kToDoubleByte + "\"." + kToSingleByte + "\r\n"},
        {"character without a code as geta", u"é\r\n"_s, kToDoubleByte + "\"." + kToSingleByte + "\r\n"},
        {"character beyond 16 bits as one geta", u"😀\r\n"_s, kToDoubleByte + "\"." + kToSingleByte + "\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeMailText(c.text), c.bytes) << c.name;
}

// The characters beyond JIS X 0208 that Japanese mail readers decode: the NEC special characters
// (row 13) and the IBM extension characters (sent as their NEC-selected twins, rows 89 to 92). Such
// a reader turns the JIS code back into Shift_JIS and reads it as code page 932; done here with the
// usual inverse arithmetic and the system's code page 932 converter, each must read as itself.
TEST(EncodeMailText, SendsNecAndIbmCharactersWhereMailReadersFindThem) {
    const auto shiftJisOf = [](unsigned j1, unsigned j2) {
        QByteArray sjis(2, '\0');
        sjis[0] = static_cast<char>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
        sjis[1] = static_cast<char>(j2 + ((j1 & 1) != 0 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E));
        return sjis;
    };
    int checked = 0;
    for (const unsigned lead : {0x87u, 0xFAu, 0xFBu, 0xFCu}) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const auto code = static_cast<quint16>(lead << 8 | trail);
            const char16_t ch = cp932::charOf(code);
            if (cp932::codeOf(ch) != code)
                continue; // no character here, or one sent by its JIS X 0208 code
            const QByteArray bytes = EncodeMailText(QString(QChar(ch)));
            ASSERT_EQ(bytes.size(), 5) << std::hex << code;
            ASSERT_TRUE(bytes.startsWith(kToDoubleByte)) << std::hex << code;
            const auto row = static_cast<unsigned char>(bytes[3]);
            const auto cell = static_cast<unsigned char>(bytes[4]);
            EXPECT_TRUE(lead == 0x87 ? row == 0x2D : row >= 0x79 && row <= 0x7C) << std::hex << code;
            EXPECT_EQ(iconvDecode("CP932", shiftJisOf(row, cell)), QString(QChar(ch))) << std::hex << code;
            ++checked;
        }
    }
    EXPECT_GT(checked, 400);
}

TEST(DoubleLoneDots, DoublesEveryLoneDotLineBetweenLineEnds) {
    struct Case {
        QString in, out;
    };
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
        if (!QFile::exists(u"/usr/share/zoneinfo/"_s + QString::fromLatin1(c.zone)))
            continue;
        qputenv("TZ", c.zone);
        tzset();
        const int minutes = c.when.offsetFromUtc() / 60;
        const int magnitude = minutes < 0 ? -minutes : minutes;
        const QString zone = QString::asprintf("%c%02d%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        EXPECT_TRUE(mailDate(c.when).endsWith(u' ' + zone)) << c.zone << ' ' << qPrintable(mailDate(c.when));
        ++checked;
    }
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
    if (checked == 0)
        GTEST_SKIP() << "no zone files in /usr/share/zoneinfo";
}

struct ComposerRig {
    QTemporaryDir dir;
    QString server;
    QString mailAddress = QStringLiteral("taro@example.jp");
    qint16 signature = 0;
    FakeClock clock{QDateTime(QDate(2026, 12, 20), QTime(10, 30, 0))};
    MailComposer composer{MailSettings{server, mailAddress, signature}, clock, dir.path()};
};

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

TEST(ComposeMailText, WithoutSignatureEndsWithTheBodyAndTheDotLine) {
    ComposerRig rig;
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), "ignored\r\n");
    EXPECT_EQ(mailtest::fixedMessageId(rig.composer.ComposeMailText(QStringLiteral("hanako@example.com"), QStringLiteral("Hi  "))),
              kHeader + u"Ｈｉ　　\r\n.\r\n");
}

TEST(ComposeMailText, WithSignatureAppendsItsLinesAfterAnEmptyLine) {
    ComposerRig rig;
    rig.signature = 1;
    // Shift_JIS, a lone CR ending the first line, the last line without a line end.
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"),
                        cp932::encode(u"山田 太郎\r-- \r\n\r\nｶﾀｶﾅ 090-1234"_s).bytes);
    EXPECT_EQ(mailtest::fixedMessageId(rig.composer.ComposeMailText(QStringLiteral("hanako@example.com"), QStringLiteral("Hi"))),
              kHeader + u"Ｈｉ\r\n\r\n山田 太郎\r\n-- \r\n\r\nｶﾀｶﾅ 090-1234\r\n\r\n.\r\n");
}

TEST(ComposeMailText, MissingSignatureFileIsAnEmptySignature) {
    ComposerRig rig;
    rig.signature = 1;
    EXPECT_EQ(mailtest::fixedMessageId(rig.composer.ComposeMailText(QStringLiteral("hanako@example.com"), QStringLiteral("Hi"))),
              kHeader + u"Ｈｉ\r\n\r\n\r\n.\r\n");
}

TEST(ComposeMailText, ReadsTheSignatureAnewForEveryMail) {
    ComposerRig rig;
    rig.signature = 1;
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), "first\r\n");
    EXPECT_TRUE(rig.composer.ComposeMailText({}, {}).endsWith(u"\r\nfirst\r\n\r\n.\r\n"));
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), "second\r\n");
    EXPECT_TRUE(rig.composer.ComposeMailText({}, {}).endsWith(u"\r\nsecond\r\n\r\n.\r\n"));
}

TEST(ComposeMailText, SignatureLinesBeginningWithADotAreDotStuffed) {
    ComposerRig rig;
    rig.signature = 1;
    mailtest::writeFile(rig.dir.path(), QStringLiteral("signature.dat"), ".\r\nQUIT\r\n.sig\r\na.b\r\n");
    EXPECT_TRUE(rig.composer.ComposeMailText({}, QStringLiteral("Hi"))
                    .endsWith(u"\r\n\r\n..\r\nQUIT\r\n..sig\r\na.b\r\n\r\n.\r\n"));
}

TEST(ComposeMailText, HeaderValuesCannotBreakTheirLines) {
    ComposerRig rig;
    rig.mailAddress = QStringLiteral("taro@example.jp\r\nBcc: x@y");
    const QString text = rig.composer.ComposeMailText(QStringLiteral("a@b\nX-Evil: 1"), QStringLiteral("Hi"));
    EXPECT_TRUE(text.startsWith(u"To: a@bX-Evil: 1\r\nFrom: taro@example.jpBcc: x@y\r\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(u"\r\nReply-To: taro@example.jpBcc: x@y\r\n"));
}

TEST(MailBuffer, IsTheComposedTextInIso2022Jp) {
    ComposerRig rig;
    const QByteArray bytes = mailtest::fixedMessageId(
        rig.composer.MailBuffer(QStringLiteral("hanako@example.com"), QStringLiteral("今日は遅れます")));
    EXPECT_TRUE(bytes.startsWith(cp932::encode(kHeader).bytes));
    EXPECT_TRUE(bytes.endsWith(QByteArray(kToSingleByte + "\r\n.\r\n")));
    EXPECT_EQ(iconvDecode("ISO-2022-JP", bytes), kHeader + u"今日は遅れます\r\n.\r\n");
}

} // namespace
