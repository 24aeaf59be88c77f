/*
 * Joins a page's state marker, padded row number, date, time and text into one string whose
 * columns line up in a fixed-width font.
 */
#include "history/HistoryLine.h"

#include "store/MessageListLine.h"

QString formatHistoryLine(const HistoryPage& page, int lineNumber) {
    const QDateTime at = page.dateTime();
    QString line;
    line.reserve(128);
    line += listMarker(page.state);
    line += QString::number(lineNumber).rightJustified(3, u' ');
    line += QStringLiteral("  ");
    line += at.toString(QStringLiteral("yyyy/MM/dd"));
    line += u' ';
    // Blanks pad the hour, zeros the minute: 9:05 follows the date as "   9:05".
    line += QString::number(at.time().hour()).rightJustified(3, u' ');
    line += u':';
    line += QString::number(at.time().minute()).rightJustified(2, u'0');
    line += QStringLiteral("  ");
    line += page.text;
    return line;
}
