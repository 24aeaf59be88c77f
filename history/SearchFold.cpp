#include "history/SearchFold.h"

#include "text/Cp932.h"
#include "text/FullWidth.h"

#include <array>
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

// Of each folded character of the basic plane, the one character that folds to it: kNone when none
// does, kMany when more than one does or when it is what a half-width kana and its sound mark fold
// to together.
constexpr char16_t kNone = 0;
constexpr char16_t kMany = 0xFFFF;
struct Preimages {
    std::array<char16_t, 0x10000> of{};

    Preimages() {
        const FoldTable& t = table();
        for (char32_t u = 1; u < 0x10000; ++u) {
            char16_t& p = of[t.single[u]];
            p = p == kNone ? static_cast<char16_t>(u) : kMany;
        }
        of[t.single[0]] = kMany; // U+0000 folds too (to a blank)
        for (size_t k = 0; k < t.voiced.size(); ++k)
            for (const char16_t merged : {t.voiced[k], t.semiVoiced[k]})
                if (merged != 0)
                    of[merged] = kMany;
    }
};

bool isBlank(QChar c) { return c == u' ' || c == u'\u3000'; }

bool containsAll(std::u16string_view folded, const QStringList& foldedWords) {
    for (const QString& word : foldedWords)
        if (folded.find(std::u16string_view(reinterpret_cast<const char16_t*>(word.utf16()), word.size())) ==
            std::u16string_view::npos)
            return false;
    return true;
}

} // namespace

QByteArray cp932Needle(QStringView foldedWord) {
    static const Preimages preimages;
    QString source;
    source.reserve(foldedWord.size());
    for (const QChar c : foldedWord) {
        if (c.isSurrogate())
            return {}; // beyond the basic plane: no character of code page 932
        const char16_t p = preimages.of[c.unicode()];
        if (p == kNone || p == kMany)
            return {};
        source.append(QChar(p));
    }
    cp932::Encoded encoded = cp932::encode(source);
    if (!encoded.complete)
        return {};
    return std::move(encoded.bytes);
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
