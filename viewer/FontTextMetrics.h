#pragma once

#include "viewer/TextMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

// The pane's font measured in twips. The widths of single characters are remembered: a message
// is measured one character at a time, and most of its characters repeat (its padding blanks).
class FontTextMetrics final : public TextMetrics {
public:
    explicit FontTextMetrics(const QFont& font);
    double textWidth(QStringView text) const override;
    double textHeight(QStringView text) const override;

private:
    QFontMetricsF metrics_;
    mutable QHash<char16_t, double> characterWidths_;
};
