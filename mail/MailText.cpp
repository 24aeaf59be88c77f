#include "mail/MailText.h"

#include "platform/DataFile.h"
#include "platform/UtcOffset.h"
#include "text/Cp932.h"
#include "text/FullWidth.h"

#include <QDateTime>

#include <algorithm>

namespace mailtext {

QString withoutLineEnds(QString text) {
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

QString lineEndsAsCrLf(QStringView text) {
    const qsizetype n = text.size();
    qsizetype first = 0;
    while (first < n && text[first] != u'\r' && text[first] != u'\n')
        ++first;
    if (first == n)
        return text.toString();
    QString out(n * 2, Qt::Uninitialized); // room for every character to become CR LF
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    char16_t* const begin = dst;
    const char16_t* src = text.utf16();
    std::copy(src, src + first, dst);
    dst += first;
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = src[i];
        if (c == u'\r' || c == u'\n') {
            *dst++ = u'\r';
            *dst++ = u'\n';
            if (c == u'\r' && i + 1 < n && src[i + 1] == u'\n')
                ++i;
        } else {
            *dst++ = c;
        }
    }
    out.resize(dst - begin);
    return out;
}

QString DoubleLoneDots(QString text) {
    constexpr QStringView loneDot = u"\r\n.\r\n";
    qsizetype at = text.indexOf(loneDot);
    while (at >= 0) {
        text.insert(at + 3, u'.');
        // The doubled line cannot start a new match before its own closing CR LF.
        at = text.indexOf(loneDot, at + 4);
    }
    return text;
}

QString mailBodyText(QStringView mailBody) {
    return fullwidth::toFullWidth(DoubleLoneDots(lineEndsAsCrLf(mailBody)));
}

QString mailDate(const QDateTime& when) {
    // Written by hand: QLocale's date formatting took two thirds of the composing of a mail.
    static constexpr char16_t kDays[7][4] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
    static constexpr char16_t kMonths[12][4] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    const int offset = minutesEastOfUtc(when);
    const int magnitude = offset < 0 ? -offset : offset;

    char16_t out[40];
    char16_t* p = out;
    const auto text = [&p](const char16_t* s) {
        while (*s)
            *p++ = *s++;
    };
    const auto digits = [&p](int value, int width) { // at least `width` digits, zeros before
        char16_t buffer[12];
        int n = 0;
        do {
            buffer[n++] = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        } while (value > 0 || n < width);
        while (n > 0)
            *p++ = buffer[--n];
    };
    text(kDays[date.dayOfWeek() - 1]);
    text(u", ");
    digits(day, 1);
    *p++ = u' ';
    text(kMonths[month - 1]);
    *p++ = u' ';
    digits(year, 4);
    *p++ = u' ';
    digits(time.hour(), 2);
    *p++ = u':';
    digits(time.minute(), 2);
    *p++ = u':';
    digits(time.second(), 2);
    *p++ = u' ';
    *p++ = offset < 0 ? u'-' : u'+';
    digits(magnitude / 60, 2);
    digits(magnitude % 60, 2);
    return QString(reinterpret_cast<const QChar*>(out), p - out);
}

QStringList readSignature(const QString& path, UnreadableFileNote* note) {
    // Only a regular file is read (never through a link, never a FIFO that would hold the mail),
    // and at most kMaxSignatureBytes of it; anything else is an empty signature.
    const DataFileRead file = readDataFile(path, kMaxSignatureBytes);
    if (note)
        note->note(path, file, kMaxSignatureBytes);
    if (!file.ok())
        return {};
    QStringList lines = lineEndsAsCrLf(cp932::decode(file.bytes)).split(QStringLiteral("\r\n"));
    if (lines.back().isEmpty())
        lines.removeLast(); // the last line's end, or an empty file
    return lines;
}

} // namespace mailtext
