#include "text/Iso2022Jp.h"

#include "text/Cp932.h"
#include "text/FullWidth.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace iso2022jp {
namespace {

constexpr char kEsc = '\x1B';
constexpr quint16 kGetaJis = 0x222E; // 〓, sent for what cannot be sent as written
constexpr quint16 kGetaSjis = 0x81AC;
constexpr unsigned kFirstUserDefinedLead = 0xF0;
constexpr unsigned kLastUserDefinedLead = 0xF9;
constexpr unsigned kFirstIbmLead = 0xFA;
constexpr unsigned kLastIbmLead = 0xFC;
constexpr unsigned kFirstNecSelectedLead = 0xED;
constexpr unsigned kLastNecSelectedLead = 0xEE;
constexpr char16_t kDefaultChar = u'\u30FB'; // what the decoder gives for an empty code

// The IBM extension characters (lead bytes 0xFA to 0xFC) repeat in the NEC-selected rows (lead
// 0xED and 0xEE). The pairs are found through the code page 932 decoder: every character of the
// NEC-selected rows, sorted by character, with its code there.
const std::vector<std::pair<char16_t, quint16>>& necSelectedCodes() {
    static const std::vector<std::pair<char16_t, quint16>> codes = [] {
        std::vector<std::pair<char16_t, quint16>> v;
        for (unsigned lead = kFirstNecSelectedLead; lead <= kLastNecSelectedLead; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const auto code = static_cast<quint16>(lead << 8 | trail);
                const char16_t ch = cp932::charOf(code);
                if (ch != kDefaultChar)
                    v.emplace_back(ch, code);
            }
        std::sort(v.begin(), v.end());
        return v;
    }();
    return codes;
}

quint16 necSelectedTwin(quint16 ibmCode) {
    const char16_t ch = cp932::charOf(ibmCode);
    const auto& codes = necSelectedCodes();
    const auto it = std::lower_bound(codes.begin(), codes.end(), std::pair<char16_t, quint16>(ch, 0));
    return it != codes.end() && it->first == ch ? it->second : 0;
}

bool inJisSet(unsigned b) {
    return b >= 0x21 && b <= 0x7E;
}

// The JIS code sent for a double-byte code. Beyond JIS X 0208 this does what Japanese mail readers
// decode: an IBM extension character is first given its NEC-selected twin, and then, like the NEC
// special characters of lead byte 0x87, lands by the arithmetic in the rows past JIS X 0208 (13 and
// 89 to 92) that those readers know. User-defined characters, and any code the arithmetic puts
// outside the 94 x 94 set, are sent as 〓.
quint16 jisCodeOf(quint16 sjis) {
    const unsigned lead = sjis >> 8;
    if (lead >= kFirstUserDefinedLead && lead <= kLastUserDefinedLead)
        return kGetaJis;
    if (lead >= kFirstIbmLead && lead <= kLastIbmLead) {
        sjis = necSelectedTwin(sjis);
        if (sjis == 0)
            return kGetaJis;
    }
    const quint16 jis = SjisToJis(sjis);
    return inJisSet(jis >> 8) && inJisSet(jis & 0xFF) ? jis : kGetaJis;
}

} // namespace

quint16 SjisToJis(quint16 code) {
    int hi = (code >> 8) & 0xFF;
    int lo = code & 0xFF;
    if (hi >= 0xE0)
        hi -= 0x40;
    hi = (hi - 0x81) * 2 + 0x21;
    if (lo > 0x7F)
        lo -= 1;
    if (lo > 0x9D) {
        hi += 1;
        lo -= 0x7D;
    } else {
        lo -= 0x1F;
    }
    return static_cast<quint16>(hi * 256 + lo);
}

QByteArray EncodeMailText(QStringView mailText) {
    const qsizetype n = mailText.size();
    QByteArray out;
    out.resize(n * 2 + 6 * (n / 2 + 1)); // room for the worst case, cut to size at the end
    char* dst = out.data();
    char* const begin = dst;
    bool doubleByte = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = mailText[i].unicode();
        quint16 code;
        if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(mailText[i + 1].unicode())) {
            ++i; // a character beyond the 16-bit range has no code page 932 code
            code = kGetaSjis;
        } else {
            code = cp932::codeOf(ch);
            if (code == 0 && ch != 0)
                code = kGetaSjis; // no code page 932 code: sent as 〓 like other unsendable characters
            // A control character other than the line ends and the tab would reach the reader raw: an
            // ESC would switch its character set, a NUL or a BEL has no place in a mail. Sent as 〓.
            if ((ch < 0x20 && ch != u'\r' && ch != u'\n' && ch != u'\t') || ch == 0x7F)
                code = kGetaSjis;
        }
        if (code >= 0x80 && code < 0x100) {
            // ISO-2022-JP is 7-bit: a single byte from 0x80 on has no place in the mail. Half-width
            // katakana (in a header value or the signature; the body is already full-width) go as
            // their full-width kana, a sound mark merged as in the body; the other such bytes as 〓.
            const auto isKana = [&](qsizetype at) {
                const quint16 c = cp932::codeOf(mailText[at].unicode());
                return c >= 0xA1 && c <= 0xDF;
            };
            qsizetype end = i;
            while (end < n && isKana(end))
                ++end;
            const QString kana = end > i ? fullwidth::toFullWidth(mailText.sliced(i, end - i)) : QString(QChar(u'〓'));
            if (!doubleByte) {
                *dst++ = kEsc;
                *dst++ = '$';
                *dst++ = 'B';
                doubleByte = true;
            }
            for (QChar k : kana) {
                const quint16 sjis = cp932::codeOf(k.unicode());
                const quint16 jis = jisCodeOf(sjis >= 0x100 ? sjis : kGetaSjis);
                *dst++ = static_cast<char>(jis >> 8);
                *dst++ = static_cast<char>(jis & 0xFF);
            }
            i = std::max(end, i + 1) - 1;
            continue;
        }
        if (code >= 0x100) {
            if (!doubleByte) {
                *dst++ = kEsc;
                *dst++ = '$';
                *dst++ = 'B';
                doubleByte = true;
            }
            const quint16 jis = jisCodeOf(code);
            *dst++ = static_cast<char>(jis >> 8);
            *dst++ = static_cast<char>(jis & 0xFF);
        } else {
            if (doubleByte) {
                *dst++ = kEsc;
                *dst++ = '(';
                *dst++ = 'J';
                doubleByte = false;
            }
            *dst++ = static_cast<char>(code);
        }
    }
    out.resize(dst - begin);
    return out;
}

} // namespace iso2022jp
