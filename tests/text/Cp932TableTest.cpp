#include "text/Cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// What the C library's CP932 converter makes of one code: its one UTF-16 unit, or nothing.
std::optional<char16_t> systemDecoding(iconv_t cd, const QByteArray& code) {
    QByteArray in = code;
    char out[8] = {};
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = static_cast<size_t>(in.size()), outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 2)
        return std::nullopt;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1])
                                                                          << 8);
}

// The table kept with the source is the system's converter, code for code, but for the single bytes
// the converter refuses and Windows defines, and reads a code the converter refuses as the default
// character: a table made again from a changed converter, or edited by hand, fails here.
TEST(Cp932Table, IsTheSystemConverterCodeForCode) {
    const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP932 converter";
    const std::map<unsigned, char16_t> windowsOnly = {
        {0x80, u'\u0080'}, {0xA0, u'\uF8F0'}, {0xFD, u'\uF8F1'}, {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'}};
    int pairsWithCharacters = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const unsigned lead = code >> 8, trail = code & 0xFF;
        const bool single = code < 0x100;
        if (single ? cp932::isLeadByte(static_cast<unsigned char>(code))
                   : !cp932::isLeadByte(static_cast<unsigned char>(lead)) || trail < 0x40 || trail > 0xFC ||
                         trail == 0x7F)
            continue;
        QByteArray bytes;
        if (!single)
            bytes.append(static_cast<char>(lead));
        bytes.append(static_cast<char>(trail));
        const QString ours = cp932::decode(bytes);
        ASSERT_EQ(ours.size(), 1) << std::hex << code;
        std::optional<char16_t> expected = systemDecoding(cd, bytes);
        if (single && code < 0x80)
            expected = static_cast<char16_t>(code); // the control characters stay what they are
        else if (const auto w = windowsOnly.find(code); w != windowsOnly.end())
            expected = w->second;
        EXPECT_EQ(ours[0].unicode(), expected.value_or(u'\u30FB')) << std::hex << code;
        pairsWithCharacters += !single && expected.has_value();
    }
    iconv_close(cd);
    // The rows of JIS X 0208, NEC, IBM and the user-defined block: the table is not a short one.
    EXPECT_GT(pairsWithCharacters, 9000);
}

} // namespace
