#pragma once

#include <QString>
#include <QStringView>

// The full-width form of a text, as the mail body is sent: printable ASCII 0x21 to 0x7E becomes
// U+FF01 to U+FF5E, the blank becomes the ideographic space U+3000, and half-width katakana become
// full-width katakana, a following half-width voiced or semi-voiced sound mark merged into the kana
// where code page 932 has the voiced kana (ｶﾞ is ガ, ﾊﾟ is パ). A sound mark that cannot be merged
// becomes the spacing mark ゛ or ゜. Every other character, CR and LF among them, stays as it is.
namespace fullwidth {

QString toFullWidth(QStringView text);

} // namespace fullwidth
