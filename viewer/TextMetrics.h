#pragma once

#include <QStringView>

// How the message pane measures text: widths and heights in twips, in the pane's font.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual double textWidth(QStringView text) const = 0;
    virtual double textHeight(QStringView text) const = 0;
};
