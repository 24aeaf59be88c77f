#pragma once

#include <QFont>
#include <QString>

// The window fonts, asked for by their designed names; where those are not installed the fallback
// list of free Japanese fonts takes over, so Japanese text never shows as empty boxes.
QFont designedFont(const QString& designedName, double pointSize, bool bold = false);

namespace fontnames {
inline const QString PGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString Gothic = QStringLiteral("ＭＳ ゴシック");
inline const QString RoundGothic = QStringLiteral("HG丸ｺﾞｼｯｸM-PRO");
} // namespace fontnames
