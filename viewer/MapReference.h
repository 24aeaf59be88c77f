#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Map references of the form "<<" number "," number ">>": a position in thousandths of a second of
// arc on the old Tokyo datum, latitude first.
namespace mapreference {

struct MapPoint {
    qint32 first = 0;  // latitude
    qint32 second = 0; // longitude
};

// The two numbers of a reference: the text between "<<" and the first comma, and everything after
// the comma but the final character, each read from its leading number. Nothing for a reference
// without a comma, which cannot be split.
std::optional<MapPoint> SplitMapReference(const QString& link);

// The leading number of a text (blanks skipped, a sign, digits and a decimal part; a text without
// digits reads as 0), rounded to 32 bits with halves to the even neighbour; out-of-range values are
// held at the ends of the range.
qint32 ReadLeadingNumber(const QString& text);

// Degrees, minutes and thousandths of a second joined by "/", each after a blank when not negative
// and after its minus sign otherwise: 128264000 is " 35/ 37/ 44000".
QString MapPositionText(qint32 value);

struct Degrees {
    double latitude = 0;
    double longitude = 0;
};
// The Tokyo datum position in WGS 84 degrees, by the common simplified formula.
Degrees TokyoToWgs84(const MapPoint& point);

// Whether both fields of a reference are numbers throughout: blanks around, a sign, digits and a
// decimal part, the second field followed only by the reference's closing ">>".
bool FieldsAreNumbers(const QString& link);

// The area the Tokyo datum covers, about 20 to 46 degrees north and 122 to 154 east: a point
// outside it is no place the reference can mean.
bool InTokyoDatumArea(const MapPoint& point);

// The web map at the reference's position: https://www.openstreetmap.org/?mlat=..&mlon=..#map=16/../..
// with six decimals and "." as the decimal point. Nothing when the position lies outside the area the
// Tokyo datum covers.
std::optional<QUrl> WebMapUrl(const MapPoint& point);

} // namespace mapreference
