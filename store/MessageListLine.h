#pragma once

#include "store/MessageRecord.h"

#include <QString>

// The text of one line of the message list:
//   marker (2 columns) | number (3, right-aligned) | blank | date (9) | blank | time (6) | 2 blanks | text (100)
// marker: "♪" for any state but 0x80, 0x40 and 0xC0; "〆" for 0x40 and 0xC0; two blanks for 0x80.
// The date is a blank and yy/MM/dd with yy the last two digits of 1996 + Year, so that pages from 2000
// on keep the nine-character column (a page of 20 December 2026 reads 26/12/20).
QString formatListLine(const MessageRecord& record, int lineNumber);

namespace listline {
inline constexpr QChar kUnreadMarker = u'♪';
inline constexpr QChar kProtectedMarker = u'〆';
inline constexpr QChar kUnprotectedMarker = u'\u3000'; // the full-width blank an unprotected line gets
} // namespace listline

// The state marker of the list for a state byte.
QString listMarker(quint8 state);

// The date column: a blank and yy/MM/dd.
QString listDate(const MessageRecord& record);
