#include "text/QuotedFieldReader.h"

QuotedFieldReader::QuotedFieldReader(QString text) : text_(std::move(text)) {}

namespace {
bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }
} // namespace

bool QuotedFieldReader::atEnd() const {
    qsizetype p = pos_;
    while (p < text_.size() && (text_[p] == u' ' || text_[p] == u'\t' || isLineEnd(text_[p])))
        ++p;
    return p >= text_.size();
}

std::optional<QString> QuotedFieldReader::next() {
    if (failed_)
        return std::nullopt;
    // Skip blanks and empty lines before the field.
    while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t' || isLineEnd(text_[pos_])))
        ++pos_;
    if (pos_ >= text_.size())
        return std::nullopt;

    QString field;
    if (text_[pos_] == u'"') {
        const qsizetype close = text_.indexOf(u'"', pos_ + 1);
        if (close < 0) {
            failed_ = true;
            pos_ = text_.size();
            return std::nullopt;
        }
        field = text_.mid(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
    } else {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != u',' && !isLineEnd(text_[pos_]))
            ++pos_;
        field = text_.mid(start, pos_ - start);
        while (field.endsWith(u' '))
            field.chop(1);
    }
    // Skip what follows the field up to and including the comma or the line end.
    while (pos_ < text_.size() && text_[pos_] != u',' && !isLineEnd(text_[pos_]))
        ++pos_;
    if (pos_ < text_.size()) {
        if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n')
            ++pos_;
        ++pos_;
    }
    // The savers cannot write a quote or a line end inside a field and leave them out; reading
    // leaves them out as well (a quote inside a bare field, a line end inside quotes), so that a file
    // reads the same after the program has saved it.
    return quotedfields::storable(std::move(field));
}

namespace quotedfields {

std::optional<qint16> parseCount(const QString& field) {
    const QString t = field.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok || value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

QString quoted(const QString& field) { return u'"' + field + u'"'; }

QString storable(QString field) {
    field.remove(u'"');
    field.remove(u'\r');
    field.remove(u'\n');
    return field;
}

QString compose(const QString& countLine, const QStringList& fields) {
    QString out = countLine + u"\r\n";
    for (const QString& f : fields)
        out += quoted(f) + u"\r\n";
    return out;
}

} // namespace quotedfields
