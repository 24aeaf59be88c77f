/*
 * Checks the code page 932 conversions in both directions against fixed tables, and the reader
 * that splits text into quoted and bare fields. The tables pin chosen characters; the round trip
 * then walks the 16-bit range with one rule, that a character which has a code must come back from
 * that code. The JIS variants sit in a table shared by two tests: one checks them, and the round
 * trip leaves them out because they share the code of another character. The field tests call
 * next() until it gives nothing, then ask failed() whether that was the end or an error.
 */
#include "text/Cp932.h"
#include "text/QuotedFieldReader.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that values such as 0x81 can be listed without a narrowing error where char is
// signed; the cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// The bytes where converters disagree with the Windows table are pinned here.
TEST(Cp932, DecodesAsTheWindowsTable) {
    struct Case {
        QByteArray in;
        char16_t out;
    } cases[] = {
        {bytes({0x1A}), u'\u001A'},       {bytes({0x1C}), u'\u001C'},       {bytes({0x7F}), u'\u007F'},
        {bytes({0x80}), u'\u0080'},       {bytes({0xA0}), u'\uF8F0'},       {bytes({0xFD}), u'\uF8F1'},
        {bytes({0xFF}), u'\uF8F3'},       {bytes({0x5C}), u'\\'},           {bytes({0x7E}), u'~'},
        {bytes({0xB1}), u'ｱ'},            {bytes({0x81, 0x60}), u'～'},     {bytes({0x81, 0x5F}), u'＼'},
        {bytes({0x87, 0x40}), u'①'},      {bytes({0xFB, 0xFC}), u'髙'},     {bytes({0xED, 0x40}), u'纊'},
        {bytes({0xFA, 0x40}), u'ⅰ'},      {bytes({0xF0, 0x40}), u'\uE000'}, {bytes({0x82, 0xA0}), u'あ'},
        {bytes({0x85, 0x40}), u'\u30FB'}, // an empty row
        {bytes({0x82}), u'\u30FB'},       // a lead byte at the end
    };
    for (const Case& c : cases) {
        const QString decoded = cp932::decode(c.in);
        // Stops the test on a wrong length, since decoded[0] below needs a character to be there.
        ASSERT_EQ(decoded.size(), 1) << c.in.toHex().constData();
        EXPECT_EQ(decoded[0].unicode(), c.out) << c.in.toHex().constData();
    }
}

// A character can have two codes, and encoding must settle on one: 纊 is read from 0xED40 in the
// table above but written as 0xFA5C.
TEST(Cp932, EncodesWithTheCodesWindowsChooses) {
    struct Case {
        char16_t in;
        quint16 code;
    } cases[] = {
        {u'～', 0x8160}, {u'＼', 0x815F}, {u'①', 0x8740}, {u'髙', 0xFBFC}, {u'∵', 0x81E6},
        {u'￢', 0x81CA},  {u'ⅰ', 0xFA40}, {u'Ⅰ', 0x8754}, {u'纊', 0xFA5C}, {u'\u0080', 0x80},
        {u'ｱ', 0xB1},    {u'A', 0x41},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp932::codeOf(c.in), c.code) << std::hex << static_cast<int>(c.in);
    EXPECT_FALSE(cp932::canEncode(u'€'));
    // The character without a code becomes "?" and clears complete, so the output alone does not
    // show the loss.
    const cp932::Encoded e = cp932::encode(u"A€");
    EXPECT_FALSE(e.complete);
    EXPECT_EQ(e.bytes, QByteArray("A?"));
}

// What other systems type for the JIS characters Windows reads differently: written with the code
// of the same JIS character, read back as the Windows character; elsewhere in the text nothing moves.
constexpr struct JisVariantCase {
    char16_t typed;
    quint16 code;
    char16_t readBack;
} kJisVariantCases[] = {
    {u'〜', 0x8160, u'～'}, {u'‖', 0x8161, u'∥'},      {u'−', 0x817C, u'－'}, {u'—', 0x815C, u'―'},
    {u'¢', 0x8191, u'￠'},  {u'£', 0x8192, u'￡'},       {u'¬', 0x81CA, u'￢'},
};

TEST(Cp932, WritesOtherSystemsFormsOfJisCharactersWithTheirCodes) {
    for (const JisVariantCase& c : kJisVariantCases) {
        EXPECT_TRUE(cp932::canEncode(c.typed)) << std::hex << static_cast<int>(c.typed);
        EXPECT_EQ(cp932::codeOf(c.typed), c.code) << std::hex << static_cast<int>(c.typed);
        // The Windows character keeps the same code: both forms write the same bytes.
        EXPECT_EQ(cp932::codeOf(c.readBack), c.code) << std::hex << static_cast<int>(c.readBack);
        EXPECT_EQ(cp932::charOf(c.code), c.readBack) << std::hex << c.code;
    }
    const cp932::Encoded e = cp932::encode(u"10時〜12時 −5℃");
    EXPECT_TRUE(e.complete);
    EXPECT_EQ(cp932::decode(e.bytes), u"10時～12時 －5℃");
    // The form it reads back in, without writing it; what cannot be written stays as it is.
    EXPECT_EQ(cp932::readBackForm(u"10時〜12時 −5℃"), u"10時～12時 －5℃");
    EXPECT_EQ(cp932::readBackForm(u"é😀ｱ～"), u"é😀ｱ～");
}

TEST(Cp932, RoundTripsEveryEncodableCharacter) {
    auto isVariant = [](int ch) {
        for (const JisVariantCase& c : kJisVariantCases)
            if (c.typed == ch)
                return true;
        return false;
    };
    // Goes from character to code and back, not from code to character, because of two codes for
    // one character only one is written. The int counter can reach 0x10000 and end the loop; a
    // char16_t would wrap to 0. A code of 0 means the character has none.
    for (int ch = 1; ch < 0x10000; ++ch) {
        const quint16 code = cp932::codeOf(static_cast<char16_t>(ch));
        if (code == 0 || isVariant(ch))
            continue;
        ASSERT_EQ(cp932::charOf(code), static_cast<char16_t>(ch)) << std::hex << ch;
    }
}

TEST(QuotedFields, ReadsQuotedAndBareFields) {
    // The comma inside the quotes belongs to its field, while the one after "bare" separates two;
    // blanks around fields are dropped.
    QuotedFieldReader r(QStringLiteral("2\r\n  \"名前, その1\"\r\n\"key\"\r\nbare , x\r\n\"last\""));
    EXPECT_EQ(r.next(), QStringLiteral("2"));
    EXPECT_EQ(r.next(), QStringLiteral("名前, その1"));
    EXPECT_EQ(r.next(), QStringLiteral("key"));
    EXPECT_EQ(r.next(), QStringLiteral("bare"));
    EXPECT_EQ(r.next(), QStringLiteral("x"));
    EXPECT_EQ(r.next(), QStringLiteral("last"));
    EXPECT_EQ(r.next(), std::nullopt);
    EXPECT_FALSE(r.failed());
}

TEST(QuotedFields, AnUnmatchedQuoteFails) {
    QuotedFieldReader r(QStringLiteral("1\r\n\"open\r\n"));
    EXPECT_EQ(r.next(), QStringLiteral("1"));
    EXPECT_EQ(r.next(), std::nullopt);
    EXPECT_TRUE(r.failed());
}

TEST(QuotedFields, CountsInBothForms) {
    EXPECT_EQ(quotedfields::parseCount(QStringLiteral("0")), 0);
    EXPECT_EQ(quotedfields::parseCount(QStringLiteral("12")), 12);
    EXPECT_EQ(quotedfields::parseCount(QStringLiteral("abc")), std::nullopt);
    // All digits, yet refused: a count has an upper limit as well as a form.
    EXPECT_EQ(quotedfields::parseCount(QStringLiteral("99999")), std::nullopt);
    // next() has already taken the quotes off, so parseCount sees a plain 0.
    QuotedFieldReader r(QStringLiteral("\"0\"\r\n"));
    EXPECT_EQ(quotedfields::parseCount(*r.next()), 0);
}

} // namespace
