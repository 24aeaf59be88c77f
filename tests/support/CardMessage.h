#pragma once

#include "store/MessageRecord.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace testsupport {

// A time on the day the test pages arrive (20 December 2026).
inline QDateTime cardDay(int hour, int minute = 0) {
    return QDateTime(QDate(2026, 12, 20), QTime(hour, minute));
}

// A card message as a reading gives it: stamped with `at`, its text padded with blanks to the
// card's field as the card file reader pads it.
inline MessageRecord cardMessage(qint32 number, const QString& text, const QDateTime& at = cardDay(12),
                                 char call = 'A', quint8 state = MessageState::Unread) {
    MessageRecord m;
    m.MessageNumber = number;
    m.State = state;
    m.CallType = static_cast<quint8>(call);
    m.setDateTime(at);
    m.Text = text.leftJustified(MessageRecord::kTextLength, u' ');
    return m;
}

} // namespace testsupport
