/*
 * Strips the blank padding from a record's text, cutting at the end only, and packs a date and
 * time into its byte fields.
 */
#include "store/MessageRecord.h"

#include <QDateTime>

QString MessageRecord::trimmedText() const {
    qsizetype n = Text.size();
    while (n > 0 && Text[n - 1] == u' ')
        --n;
    return Text.left(n);
}

void MessageRecord::setDateTime(const QDateTime& at) {
    // 2026 is kept as 30.
    Year = static_cast<quint8>(at.date().year() - 1996);
    Month = static_cast<quint8>(at.date().month());
    Day = static_cast<quint8>(at.date().day());
    Hour = static_cast<quint8>(at.time().hour());
    Minute = static_cast<quint8>(at.time().minute());
}
