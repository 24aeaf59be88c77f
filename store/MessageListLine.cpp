#include "store/MessageListLine.h"

namespace {

QString rightAligned(int value, int width) { return QString::number(value).rightJustified(width, u' '); }
// A damaged card file may hold any byte in a date field: the last two digits keep the column's width.
QString twoDigits(int value) { return QString::number(value % 100).rightJustified(2, u'0'); }

} // namespace

QString listMarker(quint8 state) {
    if (state == MessageState::Read)
        return QStringLiteral("  ");
    if (state == MessageState::Protected || state == MessageState::ProtectedRead)
        return QString(listline::kProtectedMarker);
    return QString(listline::kUnreadMarker);
}

QString listDate(const MessageRecord& r) {
    return u' ' + twoDigits(r.fullYear() % 100) + u'/' + twoDigits(r.Month) + u'/' + twoDigits(r.Day);
}

QString formatListLine(const MessageRecord& r, int lineNumber) {
    QString line;
    line.reserve(124);
    line += listMarker(r.State);
    line += rightAligned(lineNumber, 3);
    line += u' ';
    line += listDate(r);
    line += u' ';
    line += rightAligned(r.Hour, 3);
    line += u':';
    line += twoDigits(r.Minute);
    line += QStringLiteral("  ");
    line += r.Text.left(100);
    return line;
}
