#pragma once

#include "store/MessageRecord.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// The text field of each slot of MESSAGE.DAT as the last reading found it, with its decoding. A
// message keeps its slot while it is on the card, so a reading decodes only the slots whose text
// has changed (a new page, a slot used again) and gives every other record the decoding it already
// has: most readings (a channel click, a check that finds nothing, the reading after a deletion)
// meet a file whose texts are all as before.
class DecodedSlots final {
public:
    // A slot's text field as kept: its 101 bytes as the file had them, then NULs. On 16-byte
    // boundaries, for the reader's copies and comparisons in pieces of that size.
    struct alignas(16) Field : std::array<char, 112> {};

    struct Entry {
        // The field the decoding was made from.
        Field field{};
        // The decoding of `field`, kTextLength characters, shared with the records that hold it.
        QString text;
        // The reading that last met this slot on the chain (a slot met twice ends the chain).
        std::uint32_t readAt = 0;
    };

    // Every slot starts as a field of NUL bytes (an empty text) decoded to blanks.
    DecodedSlots();

    // Slots 1 to kMessageTableSize (all a reading of at most that many slots can hold); nothing for
    // any other number.
    Entry* find(int slot) {
        return slot >= 1 && slot <= kMessageTableSize ? &entries_[static_cast<size_t>(slot)] : nullptr;
    }
    // Entries 0 to kMessageTableSize, each slot at its number.
    Entry* entries() { return entries_.data(); }

    // A number for the next reading, other than the readAt of any entry.
    std::uint32_t nextReading();

private:
    std::vector<Entry> entries_ = std::vector<Entry>(kMessageTableSize + 1);
    std::uint32_t reading_ = 0;
};
