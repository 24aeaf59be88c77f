#pragma once

#include <QString>
#include <optional>

// A whole number typed into a box: decimal digits with an optional sign, blanks around allowed;
// full-width digits count as digits, as a Japanese input method types them. Anything else, or a
// number beyond the range of int, is no number.
inline std::optional<int> wholeNumber(const QString& text) {
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
