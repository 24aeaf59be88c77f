/*
 * Measures text in twips, 15 to a pixel, from the font's fractional pixel metrics.
 */
#include "viewer/FontTextMetrics.h"

#include "ui/Twips.h"

FontTextMetrics::FontTextMetrics(const QFont& font) : metrics_(font) {
}

double FontTextMetrics::textWidth(QStringView text) const {
    if (text.size() != 1)
        return metrics_.horizontalAdvance(text.toString()) * twips::kPerPixel;
    // Remembered widths stay right because the font is fixed at construction.
    const char16_t c = text[0].unicode();
    const auto known = characterWidths_.constFind(c);
    if (known != characterWidths_.cend())
        return *known;
    const double width = metrics_.horizontalAdvance(text[0]) * twips::kPerPixel;
    characterWidths_.insert(c, width);
    return width;
}

double FontTextMetrics::textHeight(QStringView text) const {
    // A trailing line break counts too: "a\n" is two lines high, and empty text is one.
    const qsizetype lines = text.count(u'\n') + 1;
    return metrics_.height() * static_cast<double>(lines) * twips::kPerPixel;
}
