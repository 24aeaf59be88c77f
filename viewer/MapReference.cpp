/*
 * Reads a map reference out of message text and turns it into a position to show or a web map URL.
 * SplitMapReference reads both fields leniently through ReadLeadingNumber, and its MapPoint then
 * serves MapPositionText or WebMapUrl, which checks the area before it converts the datum.
 * FieldsAreNumbers is the strict test on the text itself; splitting doesn't call it, so a field
 * without digits arrives as 0.
 */
#include "viewer/MapReference.h"

#include <cmath>
#include <limits>

namespace mapreference {

qint32 ReadLeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    QByteArray number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number += static_cast<char>(text[i++].unicode());
    const auto digits = [&] {
        bool any = false;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            number += static_cast<char>(text[i++].unicode());
            any = true;
        }
        return any;
    };
    bool any = digits();
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        ++i;
        // digits() has to stand first: with `any` already true it would be skipped, and "12.7"
        // would read as 12 instead of 13.
        any = digits() || any;
    }
    if (!any)
        return 0;
    const double value = std::nearbyint(number.toDouble()); // the default rounding: halves to even
    // The limits are tested while the value is still a double, since casting one outside the
    // 32-bit range is undefined.
    if (value <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    if (value >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(value);
}

// A comma before the third character leaves the first field empty, which reads as 0; without the
// floor of 0, a length of -1 would make mid take the whole rest.
std::optional<MapPoint> SplitMapReference(const QString& link) {
    const qsizetype comma = link.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // "<<" before the first number; the ">" left at the end of the second is not part of its number.
    const QString first = link.mid(2, std::max<qsizetype>(0, comma - 2));
    // For "<<1,2>>" this takes two characters from index 4, "2>", and reading stops at the ">".
    const QString second = link.mid(comma + 1, std::max<qsizetype>(0, link.size() - comma - 2));
    return MapPoint{ReadLeadingNumber(first), ReadLeadingNumber(second)};
}

QString MapPositionText(qint32 value) {
    // Division truncates toward zero and the remainder keeps the sign of the value.
    const qint32 degrees = value / 3600000;
    // For -3661000 the degrees are -1 and the rest -61000, which gives "-1/-1/-1000".
    const qint32 rest = value % 3600000;
    const qint32 minutes = rest / 60000;
    const qint32 thousandths = rest % 60000;
    const auto field = [](qint32 v) { return v < 0 ? QString::number(v) : u' ' + QString::number(v); };
    return field(degrees) + u'/' + field(minutes) + u'/' + field(thousandths);
}

Degrees TokyoToWgs84(const MapPoint& point) {
    const double lat = point.first / 3600000.0;
    const double lon = point.second / 3600000.0;
    // At latitude 35.6289 and longitude 139.7 this adds about 0.0032 degrees to the latitude and
    // takes about 0.0032 from the longitude.
    return {lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017,
            lon - 0.000046038 * lat - 0.000083043 * lon + 0.010040};
}

namespace {

// A number throughout: blanks around, a sign, digits and a decimal part, at least one digit.
bool wholeFieldIsNumber(QStringView text) {
    text = text.trimmed();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            digits = true;
        else if (text[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    // A lone sign or point, or an empty field, gets through the loop and is refused here.
    return digits;
}

} // namespace

bool FieldsAreNumbers(const QString& link) {
    if (!link.startsWith(QStringLiteral("<<")) || !link.endsWith(QStringLiteral(">>")))
        return false;
    const qsizetype comma = link.indexOf(u',');
    if (comma < 0)
        return false;
    // The two markers share no character, so a link that has both is at least four long and this
    // length can't be negative. A second comma falls into the second field and fails there.
    const QStringView inner = QStringView(link).sliced(2, link.size() - 4);
    const qsizetype split = comma - 2;
    if (split < 0)
        return false;
    return wholeFieldIsNumber(inner.left(split)) && wholeFieldIsNumber(inner.sliced(split + 1));
}

bool InTokyoDatumArea(const MapPoint& point) {
    constexpr qint64 kDegree = 3600000; // thousandths of a second of arc
    return point.first >= 20 * kDegree && point.first <= 46 * kDegree && point.second >= 122 * kDegree &&
           point.second <= 154 * kDegree;
}

std::optional<QUrl> WebMapUrl(const MapPoint& point) {
    if (!InTokyoDatumArea(point))
        return std::nullopt;
    // The area test above is made on the Tokyo values, before this conversion.
    const Degrees d = TokyoToWgs84(point);
    // QString::number always writes "." as the decimal point, whatever the locale.
    const QString lat = QString::number(d.latitude, 'f', 6);
    const QString lon = QString::number(d.longitude, 'f', 6);
    return QUrl(QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=16/%1/%2").arg(lat, lon),
                QUrl::StrictMode);
}

} // namespace mapreference
