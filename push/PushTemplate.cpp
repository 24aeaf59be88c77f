/*
 * Fills templates in one pass from left to right: text between fields is copied, and each known
 * field's value is escaped for its destination and appended to the output. The scan moves only
 * over the template, and the output is never searched.
 */
#include "push/PushTemplate.h"

namespace pushtemplate {

QString jsonEscaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

namespace {

QString escaped(const QString& value, Escape escape) {
    switch (escape) {
    case Escape::Json:
        return jsonEscaped(value);
    case Escape::Topic: {
        QString v = value;
        // One character replaces one, so the length stays the same: "a/b#" becomes "a_b_".
        for (QChar& c : v)
            if (c == u'/' || c == u'+' || c == u'#' || c.unicode() == 0)
                c = u'_';
        return v;
    }
    case Escape::None:
        break;
    }
    return value;
}

} // namespace

QString fill(const QString& text, const PageFields& page, Escape escape) {
    QString out;
    out.reserve(text.size() + page.text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0)
            break;
        // An opening brace that is never closed ends the scan, and the rest is copied as it
        // stands.
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        // In {"a":"{text}"} the first candidate runs from the outer brace to the first closing one
        // and is no field. Only that brace is copied, the search resumes at index 1, and {text} is
        // then found.
        if (!PageFields::names().contains(name)) {
            // Not a field: the brace stays, and the search goes on after it (it may open a field).
            out += QStringView(text).mid(i, open + 1 - i);
            i = open + 1;
            continue;
        }
        out += QStringView(text).mid(i, open - i);
        out += escaped(page.value(name), escape);
        i = close + 1;
    }
    // Copies what follows the last field, or the whole template when it has none.
    out += QStringView(text).mid(i);
    return out;
}

} // namespace pushtemplate
