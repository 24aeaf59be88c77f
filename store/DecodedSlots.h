#pragma once

#include "store/MessageRecord.h"

#include <QString>
#include <array>
#include <vector>

// The text field of each slot of MESSAGE.DAT as the last reading found it, with its decoding. A
// message keeps its slot while it is on the card, so a reading decodes only the slots whose text
// has changed (a new page, a slot used again) and gives every other record the decoding it already
// has: most readings (a channel click, a check that finds nothing, the reading after a deletion)
// meet a file whose texts are all as before.
class DecodedSlots final {
public:
    struct Entry {
        QString text;                  // the decoding of `field`, shared with the records that hold it
        bool decoded = false;          // false while the slot was never decoded
        std::array<char, 101> field{}; // the slot's whole text field, NUL and what follows it included
    };

    // Slots 1 to kMessageTableSize (all a reading of at most that many slots can hold); nothing for
    // any other number.
    Entry* find(int slot) {
        return slot >= 1 && slot <= kMessageTableSize ? &entries_[static_cast<size_t>(slot)] : nullptr;
    }

private:
    std::vector<Entry> entries_ = std::vector<Entry>(kMessageTableSize + 1);
};
