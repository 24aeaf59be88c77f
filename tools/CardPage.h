#pragma once

// A page as vorlix-card hands it to the simulated card: the text in code page 932, the call type,
// the state and the card's date and time. `page`, `demo` and `feed` all build their pages here.

#include "cardsim/SimCard.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace cardtool {

// A page's date and time as the card keeps them.
struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

Stamp stampOf(const QDateTime& t);

// "YYYY-MM-DD HH:MM", a real date and time of day.
std::optional<Stamp> parseStamp(const QString& text);

// The card's year byte counts from 1996 and 0 is no year, so 1997 to 2251 fit.
inline constexpr int kFirstYear = 1997;
inline constexpr int kLastYear = 1996 + 255;

// Builds the card's page from text, or says why it cannot be one: a character code page 932 lacks,
// more than the card's 100 bytes, a NUL, or a year the card cannot keep.
std::optional<cardsim::Page> makePage(const QString& text, char callType, std::uint8_t state, const Stamp& at,
                                      std::string* why);

// The same for a text already in code page 932 (the feed's, made to fit the card).
std::optional<cardsim::Page> makePageOfBytes(const QByteArray& bytes, char callType, std::uint8_t state,
                                             const Stamp& at, std::string* why);

} // namespace cardtool
