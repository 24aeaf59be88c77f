#include "store/CardFile.h"

#include "text/Cp932.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>

namespace cardfile {
namespace {

qint16 word16(const unsigned char* p) {
    return static_cast<qint16>(p[0] | (p[1] << 8));
}
qint32 word32(const unsigned char* p) {
    return static_cast<qint32>(static_cast<quint32>(p[0]) | static_cast<quint32>(p[1]) << 8 |
                               static_cast<quint32>(p[2]) << 16 | static_cast<quint32>(p[3]) << 24);
}

// Whether MessageRecord lays out the slot's fields as the slot does, bytes 0 to 6 (NextSlot to
// State) and 7 to 18 (MessageNumber to Spare4) each in one run, little-endian like the file.
constexpr bool kRecordMirrorsSlot =
    std::endian::native == std::endian::little && offsetof(MessageRecord, NextSlot) == 0 &&
    offsetof(MessageRecord, Spare1) == 2 && offsetof(MessageRecord, Spare2) == 4 &&
    offsetof(MessageRecord, State) == 6 && offsetof(MessageRecord, MessageNumber) == 8 &&
    offsetof(MessageRecord, Year) == 12 && offsetof(MessageRecord, Month) == 13 && offsetof(MessageRecord, Day) == 14 &&
    offsetof(MessageRecord, Hour) == 15 && offsetof(MessageRecord, Minute) == 16 &&
    offsetof(MessageRecord, Spare3) == 17 && offsetof(MessageRecord, CallType) == 18 &&
    offsetof(MessageRecord, Spare4) == 19;

// A text's padding, copied in one piece.
constexpr auto kBlanks = [] {
    std::array<char16_t, MessageRecord::kTextLength> blanks{};
    blanks.fill(u' ');
    return blanks;
}();

} // namespace

void decodeSlotText(QByteArrayView field, QString& text) {
    // Written in place when the text's buffer is its own and of the right length, else into a new
    // one (the old one stays with whoever shares it).
    if (text.size() != MessageRecord::kTextLength || !text.isDetached())
        text = QString(MessageRecord::kTextLength, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    // The bytes up to the first NUL, at most 100: a field without a NUL is cut there.
    const qsizetype written = cp932::decodeFieldInto(field.first(std::min<qsizetype>(field.size(), 100)), out);
    std::memcpy(out + written, kBlanks.data(),
                static_cast<size_t>(MessageRecord::kTextLength - written) * sizeof(char16_t));
}

namespace {

// The slot's text into a record: the decoding of the last reading when the slot's field holds the
// same bytes, else the field decoded afresh.
void takeSlotText(const char* field, QString& text, DecodedSlots::Entry& known) {
    if (known.decoded && std::memcmp(known.field.data(), field, kTextField) == 0) {
        if (text.constData() != known.text.constData() || text.size() != known.text.size())
            text = known.text;
        return;
    }
    // The record's old text is no longer the table's; let go of it, so that a slot's decoding that
    // nobody else shares is written in place.
    text = QString();
    decodeSlotText(QByteArrayView(field, kTextField), known.text);
    std::memcpy(known.field.data(), field, kTextField);
    known.decoded = true;
    text = known.text;
}

} // namespace

int parseCardFile(QByteArrayView file, CardFileHeader& header, std::vector<MessageRecord>& table,
                  DecodedSlots* known) {
    header = CardFileHeader{};
    if (file.size() < kHeaderSize)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    for (int w = 0; w < 10; ++w)
        header.Words[static_cast<size_t>(w)] = word16(bytes + 2 * w);
    header.Byte11 = bytes[20];

    const qsizetype slotsInFile = (file.size() - kHeaderSize) / kSlotSize;
    const int wanted = std::min<int>(std::max<int>(header.MessageCount(), 0),
                                     std::min<int>(kMessageTableSize, static_cast<int>(table.size())));
    // A slot can be visited once; the chain can name at most 32767 slots. The marks are kept on the
    // stack (a reading makes no containers of its own), and only those of the file's slots are
    // cleared: all 32768 of them would be a tenth of the reading of a card of ten messages.
    std::array<std::uint64_t, 32768 / 64> visited;
    std::memset(visited.data(), 0, static_cast<size_t>(std::min<qsizetype>(slotsInFile, 32767) / 64 + 1) * 8);

    int slot = header.FirstSlot();
    int read = 0;
    while (read < wanted) {
        const std::uint64_t mark = std::uint64_t{1} << (slot & 63);
        if (slot < 1 || slot > slotsInFile || (visited[static_cast<size_t>(slot) >> 6] & mark) != 0)
            break;
        visited[static_cast<size_t>(slot) >> 6] |= mark;
        const unsigned char* s = bytes + kHeaderSize + static_cast<qsizetype>(slot - 1) * kSlotSize;
        MessageRecord& r = table[static_cast<size_t>(read)];
        if constexpr (kRecordMirrorsSlot) {
            // The record holds the slot's fields in the slot's order and byte order: two copies.
            std::memcpy(&r.NextSlot, s, 7);
            std::memcpy(&r.MessageNumber, s + 7, 12);
        } else {
            r.NextSlot = word16(s);
            r.Spare1 = word16(s + 2);
            r.Spare2 = word16(s + 4);
            r.State = s[6];
            r.MessageNumber = word32(s + 7);
            r.Year = s[11];
            r.Month = s[12];
            r.Day = s[13];
            r.Hour = s[14];
            r.Minute = s[15];
            r.Spare3 = s[16];
            r.CallType = s[17];
            r.Spare4 = s[18];
        }
        const auto* field = reinterpret_cast<const char*>(s + kTextOffset);
        if (DecodedSlots::Entry* slotText = known ? known->find(slot) : nullptr)
            takeSlotText(field, r.Text, *slotText);
        else
            decodeSlotText(QByteArrayView(field, kTextField), r.Text);
        ++read;
        slot = r.NextSlot;
    }
    return read;
}

} // namespace cardfile
