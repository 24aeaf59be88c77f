#include "store/CardFile.h"

#include "text/Cp932Decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// A slot's text field is copied and compared in 16-byte pieces: bytes 0 to 95 in six, and 85 to 100
// in a seventh that overlaps the sixth, so that no load reaches past the field (the last slot of the
// file ends with its field). The decoding reads the bytes before the first NUL, so two fields that
// agree up to the piece that holds that NUL decode alike, whatever follows it.
constexpr int kPieces = 7;
constexpr int pieceAt(int i) {
    return i < 6 ? 16 * i : 85;
}
static_assert(pieceAt(kPieces - 1) + 16 == kTextField);

#if defined(__SSE2__)
__m128i piece(const char* field, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + pieceAt(i)));
}
// A piece of a kept field, whose first six pieces lie on 16-byte boundaries.
__m128i keptPiece(const DecodedSlots::Field& kept, int i) {
    return i < 6 ? _mm_load_si128(reinterpret_cast<const __m128i*>(kept.data() + pieceAt(i))) : piece(kept.data(), i);
}
void keepPiece(DecodedSlots::Field& kept, int i, __m128i p) {
    if (i < 6)
        _mm_store_si128(reinterpret_cast<__m128i*>(kept.data() + pieceAt(i)), p);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kept.data() + pieceAt(i)), p);
}
// The NULs of piece i as bits; of the seventh piece only bytes 96 to 99 (byte 100 is never text).
unsigned nulsOf(__m128i p, int i) {
    const auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(p, _mm_setzero_si128())));
    return i < 6 ? nuls : nuls >> 11 & 0xF;
}
#endif

// Whether the field's text is the one `kept` holds: their pieces agree up to the first that holds
// a NUL, or all seven agree.
bool sameText(const DecodedSlots::Field& kept, const char* field) {
#if defined(__SSE2__)
    for (int i = 0; i < kPieces; ++i) {
        const __m128i f = piece(field, i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(f, keptPiece(kept, i))) != 0xFFFF)
            return false;
        if (nulsOf(f, i) != 0)
            return true;
    }
    return true;
#else
    const void* nul = std::memchr(field, 0, 100);
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) + 1 : kTextField;
    return std::memcmp(kept.data(), field, n) == 0;
#endif
}

// The place of the first NUL from two words of bits, one a byte (the second never 0): chosen by
// arithmetic, not by a branch, which the compiler would otherwise make of a choice.
[[gnu::always_inline]] inline qsizetype firstNul(std::uint64_t first, std::uint64_t second) {
    const std::uint64_t inSecond = first == 0;
    return static_cast<qsizetype>(64 * inSecond) + __builtin_ctzll(first | (second & (0 - inSecond)));
}

// Copies the field's pieces into `kept` and returns the length of its text: the bytes before the
// first NUL, at most 100 (a field without a NUL is cut there). The NUL is found without a branch on
// where it lies: a text's length differs from page to page, and a mispredicted branch for each
// slot would cost more than all seven pieces. Kept out of line, also in the chain that takes every
// other call inline: inline, the reading of a full card took a tenth more time.
[[gnu::noinline]] qsizetype keepText(DecodedSlots::Field& kept, const char* field) {
#if defined(__SSE2__)
    // Bits 0 to 63: bytes 0 to 63; bits 64 to 99: bytes 64 to 99, and bit 100 for the cut.
    std::uint64_t nuls[2] = {0, std::uint64_t{1} << 36};
    for (int i = 0; i < kPieces; ++i) {
        const __m128i f = piece(field, i);
        keepPiece(kept, i, f);
        nuls[i / 4] |= std::uint64_t{nulsOf(f, i)} << (16 * (i % 4));
    }
    return firstNul(nuls[0], nuls[1]);
#else
    const void* nul = std::memchr(field, 0, 100);
    const qsizetype n = nul ? static_cast<const char*>(nul) - field : 100;
    std::memcpy(kept.data(), field, kTextField);
    return n;
#endif
}

// Blanks into all kTextLength characters of a text, in fixed-size stores (the decoding then writes
// over the front).
void fillBlanks(char16_t* out) {
    static_assert(MessageRecord::kTextLength == 101);
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi16(u' ');
    for (int i = 0; i < 12; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i), blanks);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + MessageRecord::kTextLength - 8), blanks);
#else
    std::fill_n(out, MessageRecord::kTextLength, u' ');
#endif
}

// What a new text takes before its decoding: its field into `kept`, the length of its text (as
// keepText), and blanks into all of `out` (as fillBlanks), in 16-byte or, where the processor has
// them, 32-byte pieces.
struct Pieces16 {
    static qsizetype prepare(DecodedSlots::Field& kept, const char* field, char16_t* out) {
        fillBlanks(out);
        return keepText(kept, field);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define VORLIX_CARD_PIECES32 1
// Pieces of 32 bytes: 0 to 31, 32 to 63, 64 to 95, and 69 to 100.
struct Pieces32 {
    [[gnu::target("avx2,bmi")]] static qsizetype prepare(DecodedSlots::Field& kept, const char* field, char16_t* out) {
        const __m256i blanks = _mm256_set1_epi16(u' ');
        for (int i = 0; i < 6; ++i)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * i), blanks);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + MessageRecord::kTextLength - 16), blanks);
        const __m256i zero = _mm256_setzero_si256();
        std::uint32_t nuls[4];
        for (int i = 0; i < 4; ++i) {
            const int at = i < 3 ? 32 * i : 69;
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.data() + at), p);
            nuls[i] = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(p, zero)));
        }
        // Bytes 96 to 99 are bits 27 to 30 of the last piece; bit 100 for the cut.
        const std::uint64_t first = nuls[0] | std::uint64_t{nuls[1]} << 32;
        const std::uint64_t second =
            nuls[2] | std::uint64_t{nuls[3] >> 27 & 0xF} << 32 | std::uint64_t{1} << 36;
        return firstNul(first, second);
    }
};
#endif

// The text of `length` bytes of a field, decoded and padded into a buffer of kTextLength characters.
// The decoding loop is the codec's own, taken inline: a call for each slot would cost some twenty
// instructions more.
void writeText(const char* field, qsizetype length, char16_t* out) {
    fillBlanks(out);
    cp932::detail::decodeRun(reinterpret_cast<const unsigned char*>(field), length, out);
}

// A text's buffer that can be written: its own and of the text's length, else a new one (the old one
// stays with whoever shares it).
char16_t* ownBuffer(QString& text) {
    if (text.size() != MessageRecord::kTextLength || !text.isDetached())
        text = QString(MessageRecord::kTextLength, Qt::Uninitialized);
    return text.data_ptr().data();
}

} // namespace

void decodeSlotText(QByteArrayView field, QString& text) {
    char16_t* out = ownBuffer(text);
    const qsizetype n = std::min<qsizetype>(field.size(), 100);
    const void* nul = std::memchr(field.data(), 0, static_cast<size_t>(n));
    writeText(field.data(), nul ? static_cast<const char*>(nul) - field.data() : n, out);
}

namespace {

// Whether the record's text and the slot's decoding are one buffer that nobody else holds: then a
// new decoding is written into it for both, with no hand-over. A copy taken elsewhere (a channel's
// view, a forwarder's cache) is a third holder and keeps what it held. The count is read with
// acquire order: a holder on another thread that let go has finished reading the buffer. The
// record's length needs no test: a string that shares a buffer cannot be made shorter without
// detaching from it, so one that shares the slot's has the slot's kTextLength.
bool onlyRecordAndSlotHold(QString& text, QString& kept) {
    QArrayDataPointer<char16_t>& t = text.data_ptr();
    QArrayDataPointer<char16_t>& k = kept.data_ptr();
    return t.data() == k.data() && t.d_ptr() == k.d_ptr() && k.d_ptr()->ref_.loadAcquire() == 2;
}

// A record whose slot holds the text of the last reading, given that decoding.
[[gnu::noinline]] void shareKept(QString& text, const QString& kept) {
    text = kept;
}

// A new buffer for a slot's new text where the record and the slot cannot share the one they have
// in place: the record lets go of its old text (so that a slot's decoding that nobody else shares
// is written in place) and shares the slot's buffer, which is then theirs alone.
[[gnu::noinline]] char16_t* shareNewBuffer(QString& text, QString& kept) {
    text = QString();
    ownBuffer(kept);
    text = kept;
    return kept.data_ptr().data();
}

// The slot's text into a record: the decoding of the last reading when the slot's field holds the
// same text, else the field decoded afresh into the buffer the record and the slot then share. The
// slot's decoding is always kTextLength characters of a buffer (DecodedSlots starts them so).
template <class Width>
inline void takeSlotText(const char* field, QString& text, DecodedSlots::Entry& known) {
    if (sameText(known.field, field)) {
        if (text.data_ptr().data() != known.text.data_ptr().data() || text.size() != known.text.size())
            shareKept(text, known.text);
        return;
    }
    // The usual case of a slot that took a new page: the record at this place showed the slot's
    // last text, and the two share its buffer.
    char16_t* out = onlyRecordAndSlotHold(text, known.text) ? known.text.data_ptr().data()
                                                            : shareNewBuffer(text, known.text);
    const qsizetype length = Width::prepare(known.field, field, out);
    cp932::detail::decodeRun(reinterpret_cast<const unsigned char*>(field), length, out);
}

// The fixed fields of a slot into a record.
void readFields(const unsigned char* s, MessageRecord& r) {
    if constexpr (kRecordMirrorsSlot) {
        // The record holds the slot's fields in the slot's order and byte order, with one byte of
        // padding after State: bytes 0 to 7 (the eighth into the padding), then 7 to 18.
        std::memcpy(reinterpret_cast<unsigned char*>(&r), s, 8);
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
}

const unsigned char* slotAt(const unsigned char* bytes, int slot) {
    return bytes + kHeaderSize + static_cast<qsizetype>(slot - 1) * kSlotSize;
}

// The chain of a file of at most kMessageTableSize slots, read with the slots kept from the last
// reading: every slot has its entry, which also marks the slot as met in this reading.
template <class Width>
inline int readKnownChain(const unsigned char* bytes, int slotsInFile, int slot, int wanted, MessageRecord* table,
                          DecodedSlots& known) {
    DecodedSlots::Entry* entries = known.entries();
    const std::uint32_t reading = known.nextReading();
    const unsigned char* slotZero = bytes + kHeaderSize - kSlotSize; // where a slot 0 would lie
    MessageRecord* r = table;
    MessageRecord* const end = table + wanted;
    for (; r != end; ++r) {
        if (static_cast<unsigned>(slot - 1) >= static_cast<unsigned>(slotsInFile))
            break;
        DecodedSlots::Entry& entry = entries[slot];
        if (entry.readAt == reading)
            break;
        entry.readAt = reading;
        const unsigned char* s = slotZero + static_cast<ptrdiff_t>(slot) * kSlotSize;
        readFields(s, *r);
        takeSlotText<Width>(reinterpret_cast<const char*>(s + kTextOffset), r->Text, entry);
        slot = r->NextSlot;
    }
    return static_cast<int>(r - table);
}

// The chain read in one piece of code for each width of pieces, everything it calls taken inline
// (the 32-byte pieces cost a reading of a full card 5% fewer instructions), the widest chosen once
// for the processor.
using KnownChain = int (*)(const unsigned char*, int, int, int, MessageRecord*, DecodedSlots&);

[[gnu::flatten]] int readKnownChain16(const unsigned char* bytes, int slotsInFile, int slot, int wanted,
                                      MessageRecord* table, DecodedSlots& known) {
    return readKnownChain<Pieces16>(bytes, slotsInFile, slot, wanted, table, known);
}

#if defined(VORLIX_CARD_PIECES32)
[[gnu::target("avx2,bmi"), gnu::flatten]] int readKnownChain32(const unsigned char* bytes, int slotsInFile, int slot,
                                                               int wanted, MessageRecord* table, DecodedSlots& known) {
    return readKnownChain<Pieces32>(bytes, slotsInFile, slot, wanted, table, known);
}
#endif

KnownChain widestKnownChain() {
#if defined(VORLIX_CARD_PIECES32)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi"))
        return readKnownChain32;
#endif
    return readKnownChain16;
}

const KnownChain readKnownChainWidest = widestKnownChain();

} // namespace

int parseCardFile(QByteArrayView file, CardFileHeader& header, std::vector<MessageRecord>& table,
                  DecodedSlots* known) {
    return parseCardFile(file, header, table, known, Pieces::Widest);
}

int parseCardFile(QByteArrayView file, CardFileHeader& header, std::vector<MessageRecord>& table,
                  DecodedSlots* known, Pieces pieces) {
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
    // The card's own files, of at most kMessageTableSize slots, are read through the kept slots.
    if (known && slotsInFile <= kMessageTableSize)
        return (pieces == Pieces::Widest ? readKnownChainWidest : readKnownChain16)(
            bytes, static_cast<int>(slotsInFile), header.FirstSlot(), wanted, table.data(), *known);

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
        const unsigned char* s = slotAt(bytes, slot);
        MessageRecord& r = table[static_cast<size_t>(read)];
        readFields(s, r);
        const auto* field = reinterpret_cast<const char*>(s + kTextOffset);
        if (DecodedSlots::Entry* slotText = known ? known->find(slot) : nullptr)
            takeSlotText<Pieces16>(field, r.Text, *slotText);
        else
            decodeSlotText(QByteArrayView(field, kTextField), r.Text);
        ++read;
        slot = r.NextSlot;
    }
    return read;
}

} // namespace cardfile
