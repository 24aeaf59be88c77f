#pragma once

#include "store/DecodedSlots.h"
#include "store/MessageRecord.h"

#include <QByteArrayView>
#include <array>
#include <vector>

// The header of MESSAGE.DAT: ten 16-bit words and one byte. The program uses FirstSlot and
// MessageCount; the others are kept beside the table as read.
struct CardFileHeader {
    std::array<qint16, 10> Words{};
    quint8 Byte11 = 0;

    qint16 FirstSlot() const { return Words[1]; }
    qint16 MessageCount() const { return Words[5]; }
};

namespace cardfile {

inline constexpr int kHeaderSize = 21;
inline constexpr int kSlotSize = 120;
inline constexpr int kTextOffset = 19;
inline constexpr int kTextField = 101; // 100 text bytes and a NUL
// The most the file can hold: the header and one slot for each of the card's 411 messages, which are
// all the slots a chain can name (49,341 bytes). A longer file has nothing more to give.
inline constexpr qsizetype kLargestFile = kHeaderSize + qsizetype{kMessageTableSize} * kSlotSize;

// Reads a whole MESSAGE.DAT image into `header` and positions 0 onwards of `table` (which must hold
// kMessageTableSize records) and returns how many messages were read. Positions at and beyond the
// result keep what they held.
//
// The card writes complete files, but a damaged or half-written one must not crash, hang or make us
// read outside it. The rule: read the well-formed messages along the chain up to the first bad link
// and go on with those. A bad link is a slot number below 1, a slot that does not lie wholly in the
// file, or a slot the chain already visited. At most kMessageTableSize messages are read; a count
// below 0 reads none; a file shorter than the header reads none and leaves the header zero. A text
// field without a NUL is cut at 100 bytes.
//
// With `known`, the slots of the last reading: a slot whose text field holds the bytes it held then
// is not decoded again, its record gets the decoding kept there.
int parseCardFile(QByteArrayView file, CardFileHeader& header, std::vector<MessageRecord>& table,
                  DecodedSlots* known = nullptr);

// How a reading through the kept slots copies and compares the slots' text fields: in the widest
// pieces the processor has (32 bytes where it has the instructions, else 16; chosen once), or in
// 16-byte ones whatever it has. Both give the same table; the tests read with each.
enum class Pieces { Widest, Sixteen };
int parseCardFile(QByteArrayView file, CardFileHeader& header, std::vector<MessageRecord>& table,
                  DecodedSlots* known, Pieces pieces);

// Decodes one slot's text field into `text`: the bytes up to the first NUL (at most 100), decoded
// from code page 932 and padded with blanks to MessageRecord::kTextLength characters.
void decodeSlotText(QByteArrayView field, QString& text);

} // namespace cardfile
