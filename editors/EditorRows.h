#pragma once

#include <QString>

// The rows of the favourites and address book lists: the first text (a name, an alias), blanks up
// to its column of 21, the second text (a keyword, an address), blanks up to its column of 40. A
// text that fills its column or runs past it is followed by one blank (the second by none) and the
// row simply runs longer; the row is only what the list shows, each row keeps its pair beside it.
namespace editorrows {

inline constexpr qsizetype kFirstColumn = 21;
inline constexpr qsizetype kSecondColumn = 40;

// Columns counted in characters: the rows that the editors save, and the address book's rows.
QString paddedByCharacters(const QString& first, const QString& second);

// Columns counted in the bytes of the Shift_JIS form (a full-width character takes two): the rows
// of the favourites editor when it opens, which line up in its fixed-pitch font.
QString paddedByBytes(const QString& first, const QString& second);

} // namespace editorrows
