#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Colour literals as designed, &H00BBGGRR&: blue in the high byte, red in the low one.
inline QColor fromBgr(quint32 bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The text colour the windows were designed with on their own backgrounds (the classic desktop's
// window text), and the colour of disabled text on them.
inline const QColor kDesignedText = QColor(0, 0, 0);
inline const QColor kDesignedDisabledText = QColor(128, 128, 128);

// A designed background and the text colour designed with it, set together in every colour group,
// so that a desktop palette's text colour (light in a dark theme) never lands on a designed light
// background. `background` is Window for a window, frame or label (its text is WindowText) and Base
// for a list's field (its text is Text). Children take both through the palette; controls with
// fields and buttons of their own keep the desktop's pair for those.
inline void setDesignedColours(QWidget& widget, QPalette::ColorRole background, const QColor& backColour) {
    const QPalette::ColorRole text = background == QPalette::Base ? QPalette::Text : QPalette::WindowText;
    QPalette pal = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, background, backColour);
        pal.setColor(group, text, group == QPalette::Disabled ? kDesignedDisabledText : kDesignedText);
    }
    widget.setPalette(pal);
}
