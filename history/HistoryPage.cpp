/*
 * Turns a card's calendar fields into one minute count and back, so that pages order by a single
 * integer, and rebuilds a card record from an archived page through that count.
 */
#include "history/HistoryPage.h"

#include <algorithm>

namespace {
const QDate kEpoch(1996, 1, 1);
}

qint64 minuteOfDate(QDate date) { return (date.toJulianDay() - kEpoch.toJulianDay()) * 1440; }

QDateTime dateTimeOfMinute(qint64 minute) {
    // Integer division truncates toward zero, so negative minutes are shifted to round down: -1
    // gives day -1 and minute 1439, not a negative time.
    const qint64 day = minute >= 0 ? minute / 1440 : (minute - 1439) / 1440;
    const int inDay = static_cast<int>(minute - day * 1440);
    return QDateTime(kEpoch.addDays(day), QTime(inDay / 60, inDay % 60));
}

qint64 pageMinute(const MessageRecord& message) {
    const int year = message.fullYear();
    const int month = std::clamp(int{message.Month}, 1, 12);
    // The limit follows the clamped month: day 31 in February 1997 becomes 28.
    const int day = std::clamp(int{message.Day}, 1, QDate(year, month, 1).daysInMonth());
    const int hour = std::min(int{message.Hour}, 23);
    const int minute = std::min(int{message.Minute}, 59);
    return minuteOfDate(QDate(year, month, day)) + hour * 60 + minute;
}

QDateTime HistoryPage::dateTime() const { return dateTimeOfMinute(minute); }

MessageRecord HistoryPage::record() const {
    MessageRecord r;
    r.State = state;
    r.MessageNumber = number;
    r.setDateTime(dateTime());
    r.CallType = callType;
    r.Text = text.leftJustified(MessageRecord::kTextLength, u' ');
    return r;
}
