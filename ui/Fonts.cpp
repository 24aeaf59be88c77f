/*
 * Builds a font from an ordered list of families, which Qt tries from the front: the designed
 * name, then substitutes of similar style, then general Japanese fonts. Order is therefore
 * preference, and a new fallback belongs after the closer matches.
 */
#include "ui/Fonts.h"

#include <QStringList>

QFont designedFont(const QString& designedName, double pointSize, bool bold) {
    QStringList families{designedName};
    const bool fixedPitch = designedName == fontnames::Gothic;
    if (designedName == fontnames::PGothic)
        families << QStringLiteral("MS PGothic") << QStringLiteral("IPAPGothic") << QStringLiteral("IPAexGothic");
    else if (fixedPitch)
        families << QStringLiteral("MS Gothic") << QStringLiteral("IPAGothic") << QStringLiteral("IPAexGothic");
    else if (designedName == fontnames::RoundGothic)
        // A rounded gothic first (fonts-motoya-l-maruberi), then the plain IPA gothic.
        families << QStringLiteral("MotoyaLMaru") << QStringLiteral("IPAPGothic") << QStringLiteral("IPAexGothic");
    else
        families << QStringLiteral("IPAPGothic") << QStringLiteral("IPAexGothic");
    families << QStringLiteral("Noto Sans CJK JP") << QStringLiteral("VL Gothic") << QStringLiteral("Takao Gothic")
             << QStringLiteral("IPAGothic");
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Only the Gothic name asks for equal character widths. The hint steers Qt to a monospaced
    // font even when no listed family is installed.
    if (fixedPitch) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}
