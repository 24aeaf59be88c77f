#pragma once

#include "text/Cp932Table.h"

#include <QtGlobal>
#include <array>
#include <cstddef>

// The decoding loop of code page 932 itself, for the few callers that decode many short runs and
// would otherwise pay a call for each (the card's message file: one text per slot). Every decoding,
// through cp932::decodeInto and the rest, goes through this one loop, so that all read each byte
// alike. See text/Cp932.h for the rules.
namespace cp932::detail {

inline constexpr char16_t kDefaultChar = u'\u30FB';
inline constexpr char16_t kNone = 0xFFFF; // no character at this code

constexpr bool leadByte(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool trailByte(unsigned b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

inline char16_t singleOf(unsigned b) {
    return table::kSingle[b];
}
// Where each lead byte's row of kPairs begins, less the first trail byte: a pair is one look-up more,
// with no test of which range its lead byte is in.
inline constexpr auto kRowStart = [] {
    std::array<qint16, 256> start{};
    for (unsigned b = 0; b < 256; ++b)
        if (leadByte(b))
            start[b] = static_cast<qint16>(table::pairIndex(b, 0x40) - 0x40);
    return start;
}();
inline char16_t pairOf(unsigned lead, unsigned trail) {
    return table::kPairs[static_cast<size_t>(kRowStart[lead] + static_cast<int>(trail))];
}

// Decodes `n` bytes into `out`, which has room for n characters; returns the characters written.
inline qsizetype decodeRun(const unsigned char* p, qsizetype n, char16_t* out) {
    char16_t* dst = out;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned b = p[i];
        if (b < 0x80) {
            *dst++ = static_cast<char16_t>(b);
        } else if (!leadByte(b)) {
            const char16_t c = singleOf(b);
            *dst++ = c == kNone ? kDefaultChar : c;
        } else if (i + 1 < n && trailByte(p[i + 1])) {
            const char16_t c = pairOf(b, p[i + 1]);
            *dst++ = c == kNone ? kDefaultChar : c;
            ++i;
        } else {
            *dst++ = kDefaultChar;
        }
    }
    return dst - out;
}

} // namespace cp932::detail
