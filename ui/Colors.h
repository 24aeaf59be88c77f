#pragma once

#include <QColor>

// Colour literals as designed, &H00BBGGRR&: blue in the high byte, red in the low one.
inline QColor fromBgr(quint32 bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}
