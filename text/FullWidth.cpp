#include "text/FullWidth.h"

#include "text/Cp932.h"

#include <array>

namespace fullwidth {
namespace {

constexpr char16_t kFirstHalfWidthKana = 0xFF61; // ｡
constexpr char16_t kLastHalfWidthKana = 0xFF9F;  // ﾟ
constexpr char16_t kHalfWidthVoicedMark = 0xFF9E;
constexpr char16_t kHalfWidthSemiVoicedMark = 0xFF9F;
constexpr char16_t kCombiningVoicedMark = 0x3099;
constexpr char16_t kCombiningSemiVoicedMark = 0x309A;
constexpr qsizetype kKanaCount = kLastHalfWidthKana - kFirstHalfWidthKana + 1;

// Per half-width kana: its full-width form and, where code page 932 holds them, the voiced and
// semi-voiced kana it merges into. Taken from the Unicode data (the <narrow> decompositions and the
// canonical composition with the combining sound marks), so no kana table is written out by hand.
struct KanaForms {
    std::array<char16_t, kKanaCount> plain{};
    std::array<char16_t, kKanaCount> voiced{};     // 0: no merge
    std::array<char16_t, kKanaCount> semiVoiced{}; // 0: no merge

    KanaForms() {
        for (qsizetype i = 0; i < kKanaCount; ++i) {
            const QChar half(static_cast<char16_t>(kFirstHalfWidthKana + i));
            const QString wide = half.decomposition();
            plain[i] = wide.size() == 1 ? wide[0].unicode() : half.unicode();
            voiced[i] = merged(plain[i], kCombiningVoicedMark);
            semiVoiced[i] = merged(plain[i], kCombiningSemiVoicedMark);
        }
        // Alone, the sound marks take their spacing forms, which code page 932 can write.
        plain[kHalfWidthVoicedMark - kFirstHalfWidthKana] = u'\u309B';
        plain[kHalfWidthSemiVoicedMark - kFirstHalfWidthKana] = u'\u309C';
    }

    static char16_t merged(char16_t kana, char16_t mark) {
        const char16_t pair[2] = {kana, mark};
        const QString composed =
            QString(reinterpret_cast<const QChar*>(pair), 2).normalized(QString::NormalizationForm_C);
        if (composed.size() != 1 || !cp932::canEncode(composed[0].unicode()))
            return 0;
        return composed[0].unicode();
    }
};

const KanaForms& kanaForms() {
    static const KanaForms forms;
    return forms;
}

bool isHalfWidthKana(char16_t c) {
    return c >= kFirstHalfWidthKana && c <= kLastHalfWidthKana;
}

} // namespace

QString toFullWidth(QStringView text) {
    QString out;
    out.resize(text.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    char16_t* const begin = dst;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x21 && c <= 0x7E) {
            *dst++ = static_cast<char16_t>(c - 0x21 + 0xFF01);
        } else if (c == u' ') {
            *dst++ = u'\u3000';
        } else if (isHalfWidthKana(c)) {
            const KanaForms& forms = kanaForms();
            const qsizetype k = c - kFirstHalfWidthKana;
            const char16_t next = i + 1 < n ? text[i + 1].unicode() : 0;
            if (next == kHalfWidthVoicedMark && forms.voiced[k] != 0) {
                *dst++ = forms.voiced[k];
                ++i;
            } else if (next == kHalfWidthSemiVoicedMark && forms.semiVoiced[k] != 0) {
                *dst++ = forms.semiVoiced[k];
                ++i;
            } else {
                *dst++ = forms.plain[k];
            }
        } else {
            *dst++ = c;
        }
    }
    out.resize(dst - begin);
    return out;
}

} // namespace fullwidth
