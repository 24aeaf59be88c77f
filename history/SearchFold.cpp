#include "history/SearchFold.h"

#include "text/Cp932.h"
#include "text/FullWidth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace searchfold {
namespace {

constexpr char16_t kFirstHalfWidthKana = 0xFF61;
constexpr char16_t kLastHalfWidthKana = 0xFF9F;

// One folded character per UTF-16 unit of the basic plane, and the half-width kana that merge with a
// following sound mark (their voiced and semi-voiced forms, folded). Built once from the program's own
// conversions, so the history folds exactly as the card's texts are written and read back.
struct FoldTable {
    std::array<char16_t, 0x10000> single{};
    std::array<char16_t, kLastHalfWidthKana - kFirstHalfWidthKana + 1> voiced{};
    std::array<char16_t, kLastHalfWidthKana - kFirstHalfWidthKana + 1> semiVoiced{};

    FoldTable() {
        for (char32_t u = 0; u < 0x10000; ++u)
            single[u] = foldOne(static_cast<char16_t>(u));
        for (char16_t k = kFirstHalfWidthKana; k <= kLastHalfWidthKana; ++k) {
            voiced[k - kFirstHalfWidthKana] = mergedKana(k, u'\uFF9E');
            semiVoiced[k - kFirstHalfWidthKana] = mergedKana(k, u'\uFF9F');
        }
    }

    static char16_t foldOne(char16_t c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return c; // halves of a pair stay: code page 932 holds no character beyond the basic plane
        if (c < 0x20 || c == 0x7F)
            return u' ';
        // The JIS form that code page 932 reads back (〜 becomes ～), then the half-width form of a
        // full-width ASCII character and the full-width form of a half-width kana.
        const QString readBack = cp932::readBackForm(QStringView(&c, 1));
        char16_t d = readBack[0].unicode();
        if (d >= 0xFF01 && d <= 0xFF5E)
            d = static_cast<char16_t>(d - 0xFF01 + 0x21);
        else if (d == 0x3000)
            d = u' ';
        else if (d >= kFirstHalfWidthKana && d <= kLastHalfWidthKana)
            d = fullwidth::toFullWidth(QStringView(&d, 1))[0].unicode();
        else if (d == 0xFFE0 || d == 0xFFE1 || d == 0xFFE2)
            d = static_cast<char16_t>(d == 0xFFE0 ? 0xA2 : d == 0xFFE1 ? 0xA3 : 0xAC);
        return QChar(d).toLower().unicode();
    }

    static char16_t mergedKana(char16_t kana, char16_t mark) {
        const char16_t pair[2] = {kana, mark};
        const QString wide = fullwidth::toFullWidth(QStringView(pair, 2));
        // A merge gives one character; otherwise the kana and the spacing mark stay two.
        return wide.size() == 1 ? QChar(wide[0]).toLower().unicode() : 0;
    }
};

const FoldTable& table() {
    static const FoldTable t;
    return t;
}

// Of each folded character of the basic plane, the code page 932 bytes of what folds to it: each
// character of that code page whose fold it is, and each half-width kana with a sound mark that merge
// into it. Lists in one array, by folded character.
struct Sources {
    struct Bytes {
        unsigned char size;
        unsigned char bytes[2];
    };
    std::vector<quint32> first = std::vector<quint32>(0x10001, 0); // where each character's list begins
    std::vector<Bytes> list;

    Sources() {
        const FoldTable& t = table();
        std::vector<std::pair<char16_t, Bytes>> all;
        for (char32_t u = 1; u < 0x10000; ++u) {
            const quint16 code = cp932::codeOf(static_cast<char16_t>(u));
            if (code == 0)
                continue; // no text of that code page holds it
            all.emplace_back(t.single[u], code < 0x100 ? Bytes{1, {static_cast<unsigned char>(code), 0}}
                                                       : Bytes{2, {static_cast<unsigned char>(code >> 8),
                                                                   static_cast<unsigned char>(code & 0xFF)}});
        }
        for (char16_t k = kFirstHalfWidthKana; k <= kLastHalfWidthKana; ++k)
            for (const char16_t mark : {u'\uFF9E', u'\uFF9F'}) {
                const char16_t merged = (mark == 0xFF9E ? t.voiced : t.semiVoiced)[k - kFirstHalfWidthKana];
                if (merged != 0)
                    all.emplace_back(merged, Bytes{2, {static_cast<unsigned char>(cp932::codeOf(k)),
                                                       static_cast<unsigned char>(cp932::codeOf(mark))}});
            }
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        list.reserve(all.size());
        size_t at = 0;
        for (char32_t c = 0; c < 0x10000; ++c) {
            first[c] = static_cast<quint32>(list.size());
            for (; at < all.size() && all[at].first == c; ++at) {
                const Bytes& b = all[at].second;
                const bool again = std::any_of(list.begin() + first[c], list.end(), [&b](const Bytes& o) {
                    return o.size == b.size && o.bytes[0] == b.bytes[0] && (b.size == 1 || o.bytes[1] == b.bytes[1]);
                });
                if (!again)
                    list.push_back(b);
            }
        }
        first[0x10000] = static_cast<quint32>(list.size());
    }
};

const Sources& sources() {
    static const Sources s;
    return s;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\u3000'; }

bool containsAll(std::u16string_view folded, const QStringList& foldedWords) {
    for (const QString& word : foldedWords)
        if (folded.find(std::u16string_view(reinterpret_cast<const char16_t*>(word.utf16()), word.size())) ==
            std::u16string_view::npos)
            return false;
    return true;
}

} // namespace

Cp932Word::Cp932Word(QStringView foldedWord) {
    const Sources& s = sources();
    for (const QChar c : foldedWord) {
        std::vector<Form>& forms = steps_.emplace_back();
        if (!c.isSurrogate()) // beyond the basic plane: no character of code page 932
            for (quint32 i = s.first[c.unicode()]; i < s.first[c.unicode() + 1u]; ++i)
                forms.push_back(Form{s.list[i].size, {s.list[i].bytes[0], s.list[i].bytes[1]}});
        if (forms.empty())
            possible_ = false;
    }
    if (!steps_.empty())
        for (const Form& f : steps_.front())
            if (std::find(lastBytes_.begin(), lastBytes_.end(), f.bytes[f.size - 1]) == lastBytes_.end())
                lastBytes_.push_back(f.bytes[f.size - 1]);
}

bool Cp932Word::matchesFrom(size_t step, const unsigned char* at, const unsigned char* end) const {
    if (step == steps_.size())
        return true;
    for (const Form& f : steps_[step])
        if (end - at >= f.size && at[0] == f.bytes[0] && (f.size == 1 || at[1] == f.bytes[1]) &&
            matchesFrom(step + 1, at + f.size, end))
            return true;
    return false;
}

// The bytes are searched for the last byte of each form of the word's first character (for a
// character of two bytes a trail byte, far rarer in a text than its lead byte: one lead byte begins
// every hiragana), which the C library does many bytes at a time. Only where the rest of a form and
// of the word is there do the bytes before it tell whether the form begins a character (a trail
// byte can equal a lead byte, an ASCII one or a half-width kana).
bool Cp932Word::mayBeIn(const char* text, qsizetype bytes) const {
    if (!possible_)
        return false;
    if (steps_.empty())
        return true;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = begin + bytes;
    // A byte that cannot lead a character of two bytes ends a character (it is one, or the trail of
    // one); the lead bytes after it pair up from there, so a byte after an even number of them
    // begins a character.
    auto beginsACharacter = [begin](const unsigned char* p) {
        const unsigned char* at = p;
        while (at > begin && cp932::isLeadByte(at[-1]))
            --at;
        return (p - at) % 2 == 0;
    };
    for (const unsigned char last : lastBytes_) {
        for (const unsigned char* at = begin; at < end; ++at) {
            at = static_cast<const unsigned char*>(std::memchr(at, last, static_cast<size_t>(end - at)));
            if (!at)
                break;
            for (const Form& f : steps_.front()) {
                const unsigned char* const first = at - (f.size - 1);
                if (f.bytes[f.size - 1] == last && first >= begin && first[0] == f.bytes[0] &&
                    matchesFrom(1, at + 1, end) && beginsACharacter(first))
                    return true;
            }
        }
    }
    return false;
}

QString fold(QStringView text) {
    QString out;
    foldInto(text, out);
    return out;
}

void foldInto(QStringView text, QString& out) {
    const FoldTable& t = table();
    out.resize(text.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    char16_t* const begin = dst;
    const qsizetype n = text.size();
    const char16_t* src = reinterpret_cast<const char16_t*>(text.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c >= kFirstHalfWidthKana && c <= kLastHalfWidthKana && i + 1 < n) {
            const char16_t next = src[i + 1];
            const auto& merged = next == 0xFF9E ? t.voiced : next == 0xFF9F ? t.semiVoiced : t.voiced;
            if ((next == 0xFF9E || next == 0xFF9F) && merged[c - kFirstHalfWidthKana] != 0) {
                *dst++ = merged[c - kFirstHalfWidthKana];
                ++i;
                continue;
            }
        }
        *dst++ = t.single[c];
    }
    out.truncate(dst - begin);
}

QStringList words(QStringView search) {
    QStringList result;
    const QString folded = fold(search);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool blank = i == folded.size() || isBlank(folded[i]);
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            result.append(folded.mid(start, i - start));
            start = -1;
        }
    }
    return result;
}

bool containsAllUtf8(const char* text, qsizetype bytes, const QStringList& foldedWords) {
    const FoldTable& t = table();
    thread_local std::u16string folded;
    folded.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = s + bytes;
    char32_t pendingKana = 0; // a half-width kana that may merge with the sound mark after it
    auto put = [&](char32_t u) {
        if (pendingKana) {
            const qsizetype k = static_cast<qsizetype>(pendingKana - kFirstHalfWidthKana);
            const char16_t merged = u == 0xFF9E ? t.voiced[k] : u == 0xFF9F ? t.semiVoiced[k] : 0;
            pendingKana = 0;
            if (merged) {
                folded.push_back(merged);
                return;
            }
            folded.push_back(t.single[k + kFirstHalfWidthKana]);
        }
        if (u >= kFirstHalfWidthKana && u <= kLastHalfWidthKana) {
            pendingKana = u;
        } else if (u < 0x10000) {
            folded.push_back(t.single[u]);
        } else {
            folded.push_back(static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10)));
            folded.push_back(static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
        }
    };
    while (s < end) {
        const unsigned char b = *s;
        if (b < 0x80) {
            put(b);
            ++s;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0 || end - s < length) {
            put(0xFFFD);
            ++s;
            continue;
        }
        char32_t u = b & (0x7F >> length);
        bool valid = true;
        for (int i = 1; i < length; ++i) {
            valid = valid && (s[i] & 0xC0) == 0x80;
            u = (u << 6) | (s[i] & 0x3F);
        }
        put(valid && u <= 0x10FFFF ? u : 0xFFFD);
        s += valid ? length : 1;
    }
    if (pendingKana)
        folded.push_back(t.single[pendingKana]);
    return containsAll(folded, foldedWords);
}

bool containsAllCp932(const char* text, qsizetype bytes, const QStringList& foldedWords) {
    thread_local QString decoded;
    thread_local QString folded;
    decoded.resize(bytes);
    decoded.resize(cp932::decodeInto(QByteArrayView(text, bytes), reinterpret_cast<char16_t*>(decoded.data())));
    foldInto(decoded, folded);
    return containsAll(std::u16string_view(reinterpret_cast<const char16_t*>(folded.utf16()), folded.size()), foldedWords);
}

} // namespace searchfold
