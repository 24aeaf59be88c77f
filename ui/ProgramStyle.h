#pragma once

#include <QProxyStyle>

// The desktop's style, with the toolbar's extension arrow read as the PNG pictures it is. The style
// reads them letting Qt guess their format, and Qt then loads every image format plugin (JPEG, GIF,
// ICO, SVG and their libraries) to ask each whether it reads them: at start-up, for a picture the
// toolbar shows only when it is too narrow for its buttons.
class ProgramStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
