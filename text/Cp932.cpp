#include "text/Cp932.h"

#include "text/Cp932Decode.h"

#include <array>
#include <memory>
#include <vector>

namespace cp932 {
namespace {

using detail::kDefaultChar;
using detail::kNone;
using detail::leadByte;
using detail::pairOf;
using detail::singleOf;
using detail::trailByte;

// The characters that the JIS X 0208 table of EUC-JP and ISO-2022-JP, and the input methods of
// systems other than Windows, give for JIS characters that Windows reads as other code points: the
// wave dash typed as 〜 is the character Windows reads as ～. Each is written with the code of its
// JIS character, so text typed on such a system reaches the card's code page as the user sees it;
// reading that code gives the Windows character.
struct JisVariant {
    char16_t ch;
    quint16 code;
};
constexpr JisVariant kJisVariants[] = {
    {u'\u301C', 0x8160}, // WAVE DASH; Windows reads U+FF5E FULLWIDTH TILDE
    {u'\u2016', 0x8161}, // DOUBLE VERTICAL LINE; U+2225 PARALLEL TO
    {u'\u2212', 0x817C}, // MINUS SIGN; U+FF0D FULLWIDTH HYPHEN-MINUS
    {u'\u2014', 0x815C}, // EM DASH; U+2015 HORIZONTAL BAR
    {u'\u00A2', 0x8191}, // CENT SIGN; U+FFE0
    {u'\u00A3', 0x8192}, // POUND SIGN; U+FFE1
    {u'\u00AC', 0x81CA}, // NOT SIGN; U+FFE2
};

// The codes of the characters, made from the decoding table at the first encoding: a start-up that
// only reads the card and the files builds nothing. Kept by the characters' high byte, a block of
// 256 codes for each of the hundred or so high bytes that have characters, not one for every one of
// the 65,536 characters.
class EncodeTable {
public:
    EncodeTable() {
        for (unsigned b = 0; b < 256; ++b)
            if (singleOf(b) != kNone)
                add(singleOf(b), static_cast<quint16>(b));
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!leadByte(lead) || lead == 0xED || lead == 0xEE)
                continue; // 0xED, 0xEE: NEC-selected IBM extension, read-only duplicates
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (const char16_t ch = pairOf(lead, trail); ch != kNone)
                    add(ch, static_cast<quint16>(lead << 8 | trail));
        }
        for (unsigned lead = 0xED; lead <= 0xEE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (const char16_t ch = pairOf(lead, trail); ch != kNone)
                    add(ch, static_cast<quint16>(lead << 8 | trail));
        for (const JisVariant& v : kJisVariants)
            add(v.ch, v.code);
    }

    // The code of a character; 0 when it has none (NUL has code 0 too, and is handled by canEncode).
    quint16 code(char16_t ch) const {
        const quint8 block = blockOf_[ch >> 8];
        return block == 0 ? 0 : blocks_[block - 1][ch & 0xFF];
    }

private:
    // The first code given for a character stays: the lowest, read in code order.
    void add(char16_t ch, quint16 code) {
        quint8& block = blockOf_[ch >> 8];
        if (block == 0) {
            blocks_.emplace_back();
            block = static_cast<quint8>(blocks_.size());
        }
        quint16& slot = blocks_[block - 1][ch & 0xFF];
        if (slot == 0)
            slot = code;
    }

    std::array<quint8, 256> blockOf_{}; // 0: no character of this high byte has a code
    std::vector<std::array<quint16, 256>> blocks_;
};

const EncodeTable& encodeTable() {
    static const std::unique_ptr<EncodeTable> instance = std::make_unique<EncodeTable>();
    return *instance;
}

} // namespace

bool isLeadByte(unsigned char b) {
    return leadByte(b);
}

qsizetype decodeInto(QByteArrayView bytes, char16_t* out) {
    return detail::decodeRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
}

void decodeAppend(QByteArrayView bytes, QString& out) {
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    const qsizetype written = decodeInto(bytes, reinterpret_cast<char16_t*>(out.data()) + start);
    out.resize(start + written);
}

QString decode(QByteArrayView bytes) {
    QString out;
    decodeAppend(bytes, out);
    return out;
}

quint16 codeOf(char16_t ch) {
    return encodeTable().code(ch);
}

bool canEncode(char16_t ch) {
    return ch == 0 || encodeTable().code(ch) != 0;
}

char16_t charOf(quint16 code) {
    if (code < 0x100) {
        const char16_t c = singleOf(code);
        return c == kNone || leadByte(code) ? kDefaultChar : c;
    }
    const unsigned lead = code >> 8, trail = code & 0xFF;
    if (!leadByte(lead) || !trailByte(trail))
        return kDefaultChar;
    const char16_t c = pairOf(lead, trail);
    return c == kNone ? kDefaultChar : c;
}

QString readBackForm(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (const quint16 code = codeOf(c.unicode()); code != 0)
            c = QChar(charOf(code));
    return out;
}

Encoded encode(QStringView text) {
    const EncodeTable& t = encodeTable();
    Encoded result;
    result.bytes.reserve(text.size() * 2);
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        const quint16 code = ch == 0 ? 0 : t.code(ch);
        if (ch != 0 && code == 0) {
            result.bytes.append('?');
            result.complete = false;
        } else if (code < 0x100) {
            result.bytes.append(static_cast<char>(code));
        } else {
            result.bytes.append(static_cast<char>(code >> 8));
            result.bytes.append(static_cast<char>(code & 0xFF));
        }
    }
    return result;
}

} // namespace cp932
