#pragma once

#include <QString>
#include <QtGlobal>

class QDateTime;

// One message of the card, as read from one slot of MESSAGE.DAT.
struct MessageRecord {
    qint16 NextSlot = 0;
    qint16 Spare1 = 0;
    qint16 Spare2 = 0;
    quint8 State = 0; // 0x00 unread, 0x80 read, 0x40 protected, 0xC0 protected and read
    qint32 MessageNumber = 0;
    quint8 Year = 0; // years since 1996: 1 is 1997
    quint8 Month = 0;
    quint8 Day = 0;
    quint8 Hour = 0;
    quint8 Minute = 0;
    quint8 Spare3 = 0;
    quint8 CallType = 0; // 'A', 'B' or 'C'
    quint8 Spare4 = 0;
    QString Text; // the decoded text padded with blanks to kTextLength characters

    static constexpr int kTextLength = 101;

    // The full year of the message: 1996 + Year.
    int fullYear() const { return 1996 + Year; }
    // Text without its trailing blanks.
    QString trimmedText() const;
    // Year to Minute from a date and time, as the card stamps a page (the year 1997 to 2251).
    void setDateTime(const QDateTime& at);
};

// State bytes of the card.
namespace MessageState {
inline constexpr quint8 Unread = 0x00;
inline constexpr quint8 Read = 0x80;
inline constexpr quint8 Protected = 0x40;
inline constexpr quint8 ProtectedRead = 0xC0;
} // namespace MessageState

inline constexpr int kMessageTableSize = 411;
