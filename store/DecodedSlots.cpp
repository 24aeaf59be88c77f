#include "store/DecodedSlots.h"

DecodedSlots::DecodedSlots() {
    // One buffer of blanks for all: the first reading that finds a text in a slot gives it its own.
    const QString blanks(MessageRecord::kTextLength, u' ');
    for (Entry& e : entries_)
        e.text = blanks;
}

std::uint32_t DecodedSlots::nextReading() {
    if (++reading_ == 0) {
        // After 2^32 readings the numbers start again: no entry may keep one of the readings before.
        for (Entry& e : entries_)
            e.readAt = 0;
        reading_ = 1;
    }
    return reading_;
}
