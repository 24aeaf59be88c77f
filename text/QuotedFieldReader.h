#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The line syntax shared by index.dat and address.dat: a count line, then fields, each usually in
// double quotes. Fields are taken one after the other: blanks before a field are skipped; a field
// that begins with a double quote runs to the next double quote and is taken without the quotes
// (there is no escape, so a field cannot hold a quote; commas inside are text); a bare field runs
// to the next comma or line end. After a field, the rest up to the next comma or line end is skipped.
// A field never holds a quote or a line end: they are left out as the savers leave them out.
class QuotedFieldReader final {
public:
    explicit QuotedFieldReader(QString text);

    // The next field, or nothing at the end of the text or when a quoted field has no closing quote
    // (then failed() is true).
    std::optional<QString> next();

    bool atEnd() const;
    bool failed() const { return failed_; }

private:
    QString text_;
    qsizetype pos_ = 0;
    bool failed_ = false;
};

namespace quotedfields {

// Reads a count field as a 16-bit signed number: an optional sign and decimal digits, blanks around
// allowed. Anything else (empty, letters, out of range) is no number.
std::optional<qint16> parseCount(const QString& field);

// One field as written: in double quotes.
QString quoted(const QString& field);

// A field as it can be written: the file has no escape for a double quote and one field per line,
// so quotes and line ends are left out.
QString storable(QString field);

// The whole file text as the program writes it: the count line (bare or quoted), then one quoted
// field per line, every line ended by CR LF.
QString compose(const QString& countLine, const QStringList& fields);

} // namespace quotedfields
