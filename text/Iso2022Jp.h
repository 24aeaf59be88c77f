#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

// ISO-2022-JP, the encoding of Japanese mail: ESC $ B before double-byte characters (JIS X 0208)
// and ESC ( J before single-byte ones.
namespace iso2022jp {

// The 16-bit JIS X 0208 code of a Shift_JIS double-byte code, by the Shift_JIS arithmetic alone.
// Codes beyond JIS X 0208 give values outside the 94 x 94 set (see EncodeMailText).
quint16 SjisToJis(quint16 code);

// The ISO-2022-JP bytes of a mail text. Starts in single-byte mode, so a text of single-byte
// characters only has no escape sequence.
QByteArray EncodeMailText(QStringView mailText);

} // namespace iso2022jp
