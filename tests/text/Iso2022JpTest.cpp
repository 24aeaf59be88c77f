#include "text/Iso2022Jp.h"
#include "support/SystemDecoder.h"
#include "text/Cp932.h"

#include <QString>

#include <optional>

#include <gtest/gtest.h>

using namespace iso2022jp;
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

} // namespace
