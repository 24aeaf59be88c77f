/*
 * Turns the file into a header and a list of messages by starting at the header's first slot and
 * following each slot's link. The header takes 21 bytes and each slot 120, with slots counted from
 * 1. The walk stops quietly where the chain leaves the file, so a test can also load a damaged
 * image and look at what was reached.
 */
#pragma once

// Reads a card file (MESSAGE.DAT or the card's memory) by the byte offsets of its format, without the
// program's reader, so that the tests check the bytes the card writes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct RawSlot {
    int slot = 0;
    // 0 marks the end of the chain, which is the oldest message.
    int nextSlot = 0;
    std::uint8_t state = 0;
    std::uint32_t number = 0;
    std::uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char callType = 0;
    std::string text; // up to the NUL
    bool textHasNul = false;
};

struct RawCardFile {
    std::size_t size = 0;
    int firstSlot = 0;
    // The header's own figure. The chain is shorter than this if the walk had to stop early.
    int count = 0;
    std::vector<RawSlot> chain; // newest first, `count` slots along the chain

    std::vector<std::uint32_t> numbers() const {
        std::vector<std::uint32_t> n;
        for (const RawSlot& s : chain)
            n.push_back(s.number);
        return n;
    }
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators skip no blanks or line ends. A file that cannot be opened gives an
    // empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline RawCardFile readRawCardFile(const std::filesystem::path& file) {
    const std::string b = readBytes(file);
    auto u8 = [&](std::size_t at) { return static_cast<std::uint8_t>(b.at(at)); };
    // The cast to 16 bits restores the sign: FF FF reads as -1, not 65535.
    auto s16 = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::int16_t>(u8(at) | u8(at + 1) << 8));
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u8(at)) | static_cast<std::uint32_t>(u8(at + 1)) << 8 |
               static_cast<std::uint32_t>(u8(at + 2)) << 16 | static_cast<std::uint32_t>(u8(at + 3)) << 24;
    };
    RawCardFile f;
    f.size = b.size();
    if (b.size() < 21)
        return f;
    f.firstSlot = s16(2);
    f.count = s16(10);
    int slot = f.firstSlot;
    // Bounding the walk by the count also ends a chain that loops. The test for slot >= 1 must
    // come before the cast, where a negative slot would become a huge number. The last test needs
    // the whole slot inside the file: slot 411 ends at 21 + 411 * 120 = 49341.
    for (int i = 0; i < f.count && slot >= 1 && 21 + static_cast<std::size_t>(slot) * 120 <= b.size(); ++i) {
        // Slot 1 starts at byte 21, slot 3 at 261.
        const std::size_t at = 21 + static_cast<std::size_t>(slot - 1) * 120;
        RawSlot s;
        s.slot = slot;
        s.nextSlot = s16(at);
        s.state = u8(at + 6);
        s.number = u32(at + 7);
        s.year = u8(at + 11);
        s.month = u8(at + 12);
        s.day = u8(at + 13);
        s.hour = u8(at + 14);
        s.minute = u8(at + 15);
        s.callType = static_cast<char>(u8(at + 17));
        // 101 bytes from offset 19 reach the slot's end at 120, room for 100 characters and the
        // NUL.
        const std::string field = b.substr(at + 19, 101);
        const std::size_t nul = field.find('\0');
        s.textHasNul = nul != std::string::npos;
        s.text = field.substr(0, nul);
        f.chain.push_back(s);
        slot = s.nextSlot;
    }
    return f;
}
