#pragma once

#include <QString>
#include <optional>

// A whole number typed into a box: decimal digits with an optional sign, blanks around allowed.
// Full-width digits and signs count as their ASCII forms, as a Japanese input method types them;
// nothing else does: a circled or superscript figure is no digit, though Unicode's compatibility
// forms would read it as one. Anything else, or a number beyond the range of int, is no number.
inline std::optional<int> wholeNumber(const QString& text) {
    QString t = text.trimmed();
    for (QChar& c : t) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(u'0' + (u - u'０'));
        else if (u == u'－' || u == u'−')
            c = u'-';
        else if (u == u'＋')
            c = u'+';
    }
    const qsizetype firstDigit = !t.isEmpty() && (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
    if (t.size() == firstDigit)
        return std::nullopt;
    for (qsizetype i = firstDigit; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
