#pragma once

#include "store/MessageRecord.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// One page of the archive: a card message as it was first read, with the state of its last reading.
struct HistoryPage {
    qint64 id = 0;
    qint64 minute = 0; // the card's date and time as minutes since 1996-01-01 00:00 (see pageMinute)
    qint32 number = 0;
    quint8 callType = 0; // 'A', 'B' or 'C'
    quint8 state = 0;    // the card's state byte as last read
    bool onCard = true;  // false once a reading of its card no longer held it
    qint64 firstRead = 0; // when it was first read: seconds since 1970 (UTC)
    QString folder;       // the card folder it was read from
    QString text;         // the text without its trailing blanks

    QDateTime dateTime() const;
    // The page as a message record, for the list's line format and the message pane.
    MessageRecord record() const;
};

// The card's date and time as minutes since 1996-01-01 00:00. A card gives valid dates; should a
// damaged one not, the month, day, hour and minute are clamped into their ranges so that every page
// still has one place in the order of time.
qint64 pageMinute(const MessageRecord& message);
qint64 minuteOfDate(QDate date); // 00:00 of that day
QDateTime dateTimeOfMinute(qint64 minute);

// Which pages a search wants. Every part is optional; all given parts must hold.
struct HistoryQuery {
    enum class State { Any, Unread, Read, Protected, Gone };

    QString text{};           // words, each must occur (folded, see SearchFold)
    std::optional<QDate> from{}; // the first day, inclusive
    std::optional<QDate> to{};   // the last day, inclusive
    quint8 callType = 0;       // 0 any, else 'A', 'B' or 'C'
    State state = State::Any;
};
