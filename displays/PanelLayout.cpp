/*
 * Hands a panel's line breaking to RenderMessageText, with an empty last argument.
 */
#include "displays/PanelLayout.h"

MessageLayout PanelLayout(const TextMetrics& surfaceFont, double surfaceWidth, const QString& text) {
    return RenderMessageText(surfaceFont, surfaceWidth, text, QString());
}
