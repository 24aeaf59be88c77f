#pragma once

#include <array>

// The decoding table of code page 932, made from the C library's converter by
// scripts/make-cp932-table.py and kept with the source, so that no converter is loaded and no table is
// built when the program reads its first text. 0xFFFF marks a code that holds no character.
namespace cp932::table {

// The 60 lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, and the 189 trail bytes 0x40 to 0xFC of each
// (0x7F among them, which holds nothing).
inline constexpr int kLeadBytes = 60;
inline constexpr int kTrailBytes = 189;

// Every single byte, by its value; the lead bytes hold nothing alone.
extern const std::array<char16_t, 256> kSingle;
// The pairs, by lead byte then trail byte: see pairIndex.
extern const std::array<char16_t, kLeadBytes * kTrailBytes> kPairs;

// The place of a lead byte and trail byte in kPairs; both must be in their ranges.
constexpr int pairIndex(unsigned lead, unsigned trail) {
    const unsigned row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    return static_cast<int>(row * kTrailBytes + (trail - 0x40));
}

} // namespace cp932::table
