/*
 * Serves the toolbar's two extension arrows from the PNG files inside Qt, and leaves every other
 * icon, or an arrow with no readable file, to the base style.
 */
#include "ui/ProgramStyle.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>
#include <array>

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (standardIcon != SP_ToolBarHorizontalExtensionButton &&
        standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The files and sizes of Qt's common style, which every desktop style of Qt uses for the arrow.
    const bool horizontal = standardIcon == SP_ToolBarHorizontalExtensionButton;
    // The option's direction wins over the widget's, and the application's counts only when
    // neither is given. It changes the horizontal arrow alone: "h-rtl-8.png" instead of "h-8.png"
    // at the smallest size.
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft
               : (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    const QString stem =
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-") +
        (horizontal ? (rightToLeft ? QStringLiteral("h-rtl-") : QStringLiteral("h-")) : QStringLiteral("v-"));
    QIcon icon;
    const std::array<int, 3> sizes = horizontal ? std::array{8, 16, 32} : std::array{5, 10, 20};
    for (int size : sizes) {
        QImageReader reader(stem + QString::number(size) + u".png", "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        // A size that cannot be read is left out and the others still make the icon; only when all
        // three fail does the base style answer.
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon.isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : icon;
}
