/*
 * Checks text against what code page 932 and the quoted fields can hold, and words the messages
 * for a refusal or a failed write. firstRefused stops at the first offending character, and
 * refusedMessage picks its wording from that same character.
 */
#include "editors/StorableText.h"

#include "text/Cp932.h"

#include <QChar>

namespace storabletext {

std::optional<char32_t> firstRefused(QStringView text, bool quotedField) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A surrogate pair is refused without asking cp932, which has no characters beyond U+FFFF;
        // joining the halves lets the message show the real character.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            return QChar::surrogateToUcs4(unit, text[i + 1].unicode());
        if (!cp932::canEncode(unit))
            return unit;
        if (quotedField && (unit == u'"' || unit == u'\r' || unit == u'\n'))
            return unit;
    }
    return std::nullopt;
}

QString refusedMessage(char32_t character, const QString& target) {
    if (character == U'\r' || character == U'\n')
        return QStringLiteral("改行は %1 の項目に入れられません。").arg(target);
    if (character == U'"')
        return QStringLiteral("「\"」は %1 では項目の区切りに使う文字のため、保存できません。").arg(target);
    const QString shown = QString::fromUcs4(&character, 1);
    // Pads to at least four digits: é gives 00E9, while 1F600 keeps its five.
    const QString code = QString::number(character, 16).toUpper().rightJustified(4, u'0');
    return QStringLiteral("「%1」(U+%2) は Shift_JIS にない文字のため、%3 に保存できません。")
        .arg(shown, code, target);
}

QString saveFailedMessage(const QString& fileName, const QString& reason) {
    return QStringLiteral("%1 に保存できませんでした。\n%2").arg(fileName, reason);
}

} // namespace storabletext
