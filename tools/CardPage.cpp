#include "tools/CardPage.h"

#include "text/Cp932.h"

#include <QRegularExpression>

namespace cardtool {

Stamp stampOf(const QDateTime& t) {
    // One reading of the date and one of the time: each works out the day from the time's count.
    const QDate date = t.date();
    const QTime time = t.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute()};
}

std::optional<Stamp> parseStamp(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const Stamp s{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                  m.captured(5).toInt()};
    if (!QDate::isValid(s.year, s.month, s.day) || s.hour > 23 || s.minute > 59)
        return std::nullopt;
    return s;
}

std::optional<cardsim::Page> makePage(const QString& text, char callType, std::uint8_t state, const Stamp& at,
                                      std::string* why) {
    const cp932::Encoded encoded = cp932::encode(text);
    if (!encoded.complete) {
        *why = "the text holds a character that code page 932 lacks";
        return std::nullopt;
    }
    return makePageOfBytes(encoded.bytes, callType, state, at, why);
}

std::optional<cardsim::Page> makePageOfBytes(const QByteArray& bytes, char callType, std::uint8_t state,
                                             const Stamp& at, std::string* why) {
    if (bytes.size() > cardsim::kTextBytes) {
        *why = "the text needs " + std::to_string(bytes.size()) + " bytes in code page 932; the card takes " +
               std::to_string(cardsim::kTextBytes);
        return std::nullopt;
    }
    if (bytes.contains('\0')) {
        *why = "the text holds a NUL character";
        return std::nullopt;
    }
    if (at.year < kFirstYear || at.year > kLastYear) {
        *why = "the card keeps years from " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear);
        return std::nullopt;
    }
    cardsim::Page page;
    page.state = state;
    page.year = static_cast<std::uint8_t>(at.year - 1996);
    page.month = static_cast<std::uint8_t>(at.month);
    page.day = static_cast<std::uint8_t>(at.day);
    page.hour = static_cast<std::uint8_t>(at.hour);
    page.minute = static_cast<std::uint8_t>(at.minute);
    page.callType = callType;
    page.text = bytes.toStdString();
    return page;
}

} // namespace cardtool
