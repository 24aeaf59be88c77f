#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What the editors check before they save: every text the user typed must reach its file or
// setting as typed, so a character that cannot is refused with a message naming it, never
// replaced or left out.
namespace storabletext {

// The first character of `text` that code page 932 cannot hold, and in a quoted field of index.dat
// or address.dat also a double quote or a line end (the files have no escape for either). A
// character beyond U+FFFF is returned whole.
std::optional<char32_t> firstRefused(QStringView text, bool quotedField);

// The message for a refused character; `target` says where it cannot go ("index.dat", "ﾒｰﾙｱﾄﾞﾚｽ").
QString refusedMessage(char32_t character, const QString& target);

// The message for a file that could not be written, with the system's reason.
QString saveFailedMessage(const QString& fileName, const QString& reason);

} // namespace storabletext
