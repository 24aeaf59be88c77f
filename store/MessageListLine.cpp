#include "store/MessageListLine.h"

#include <algorithm>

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

namespace {

// Appends `value` right-aligned in `width` characters, padded with `pad`; a wider value takes the
// room it needs, as QString::number would.
char16_t* putNumber(char16_t* at, unsigned value, int width, char16_t pad) {
    char16_t digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        *at++ = pad;
    while (n > 0)
        *at++ = digits[--n];
    return at;
}

} // namespace

QString formatListLine(const MessageRecord& r, int lineNumber) {
    // Written into one buffer: the list formats every line of a channel at each refill.
    if (lineNumber < 0) {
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
    char16_t head[40];
    char16_t* at = head;
    if (r.State == MessageState::Read) {
        *at++ = u' ';
        *at++ = u' ';
    } else if (r.State == MessageState::Protected || r.State == MessageState::ProtectedRead) {
        *at++ = listline::kProtectedMarker.unicode();
    } else {
        *at++ = listline::kUnreadMarker.unicode();
    }
    at = putNumber(at, static_cast<unsigned>(lineNumber), 3, u' ');
    *at++ = u' ';
    *at++ = u' ';
    at = putNumber(at, static_cast<unsigned>(r.fullYear() % 100), 2, u'0');
    *at++ = u'/';
    at = putNumber(at, r.Month % 100u, 2, u'0');
    *at++ = u'/';
    at = putNumber(at, r.Day % 100u, 2, u'0');
    *at++ = u' ';
    at = putNumber(at, r.Hour, 3, u' ');
    *at++ = u':';
    at = putNumber(at, r.Minute % 100u, 2, u'0');
    *at++ = u' ';
    *at++ = u' ';
    const QStringView text = QStringView(r.Text).left(100);
    QString line(static_cast<qsizetype>(at - head) + text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(line.data());
    std::copy(head, at, out);
    std::copy(text.utf16(), text.utf16() + text.size(), out + (at - head));
    return line;
}
