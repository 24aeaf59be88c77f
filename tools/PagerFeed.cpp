#include "tools/PagerFeed.h"

#include "text/Cp932.h"
#include "tools/CardPage.h"
#include "tools/DecoderLine.h"

namespace feed {

namespace {

constexpr char16_t kGeta = u'〓'; // the mark for a character the card cannot show

// A decoder line as it may appear in a note: at most 80 characters.
QString shown(QStringView line) {
    return line.size() <= 80 ? line.toString() : line.left(77).toString() + QStringLiteral("...");
}

} // namespace

PagerFeed::PagerFeed(cardsim::Card& card, AcceptList accept, const Clock& clock, Notes notes)
    : card_(card), accept_(std::move(accept)), clock_(clock), notes_(std::move(notes)) {
}

QByteArray PagerFeed::cardText(const QString& text, bool* cut) {
    // Built in a buffer of the card's size and handed over in one piece.
    char bytes[cardsim::kTextBytes];
    qsizetype size = 0;
    *cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // ASCII but NUL is its own code in code page 932 (most of a page's text).
        if (c.unicode() - 1u < 0x7Fu) {
            if (size == cardsim::kTextBytes) {
                *cut = true;
                break;
            }
            bytes[size++] = static_cast<char>(c.unicode());
            continue;
        }
        quint16 code = 0;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // a character beyond the code page's plane: one mark for the pair
        else if (!c.isSurrogate())
            code = cp932::codeOf(c.unicode());
        if (code == 0)
            code = cp932::codeOf(kGeta);
        const int width = code < 0x100 ? 1 : 2;
        if (size + width > cardsim::kTextBytes) {
            *cut = true;
            break;
        }
        if (width == 2)
            bytes[size++] = static_cast<char>(code >> 8);
        bytes[size++] = static_cast<char>(code & 0xFF);
    }
    return QByteArray(bytes, size);
}

bool PagerFeed::isRepeat(std::uint64_t address, const QString& text, qint64 now) {
    // Pages older than the window are forgotten, and so are pages "taken in the future" after the
    // clock was set back: a page is never folded into one taken more than a minute ago.
    constexpr qint64 window = std::chrono::milliseconds(kRepeatWindow).count();
    while (!recentOrder_.empty()) {
        const qint64 age = now - recentOrder_.front().first;
        if (age >= 0 && age < window)
            break;
        const auto taken = recent_.constFind(recentOrder_.front().second);
        if (taken != recent_.cend() && taken.value() == recentOrder_.front().first)
            recent_.erase(taken);
        recentOrder_.pop_front();
    }
    RecentPage key{address, text};
    const auto found = recent_.constFind(key);
    if (found != recent_.cend()) {
        const qint64 age = now - found.value();
        if (age >= 0 && age < window)
            return true;
    }
    recent_.insert(key, now);
    recentOrder_.emplace_back(now, std::move(key));
    return false;
}

PagerFeed::Outcome PagerFeed::takeLine(QStringView line, long long lineNumber) {
    const ParsedLine parsed = parseDecoderLine(line);
    if (!parsed.page) {
        ++counts_.skipped;
        notes_(QStringLiteral("line %1 skipped, %2: %3").arg(lineNumber).arg(parsed.skipped, shown(line)));
        return Outcome::Skipped;
    }
    const DecodedPage& decoded = *parsed.page;
    // A group page goes to several capcodes; the first one listed takes it.
    std::optional<char> callType;
    std::uint64_t address = decoded.addresses.front();
    for (std::uint64_t a : decoded.addresses) {
        if ((callType = accept_.callTypeFor(a, decoded.function))) {
            address = a;
            break;
        }
    }
    if (!callType) {
        ++counts_.notListed;
        return Outcome::NotListed;
    }
    const QString text = cleanPageText(decoded.text);
    const QDateTime now = clock_.now();
    if (isRepeat(address, text, now.toMSecsSinceEpoch())) {
        ++counts_.repeats;
        return Outcome::Repeat;
    }
    bool cut = false;
    const QByteArray bytes = cardText(text, &cut);
    if (cut)
        notes_(
            QStringLiteral("line %1: the text needs more than the card's %2 bytes and was cut after \"%3\"")
                .arg(lineNumber)
                .arg(cardsim::kTextBytes)
                .arg(cp932::decode(bytes)));
    std::string why;
    std::optional<cardsim::Page> page =
        cardtool::makePageOfBytes(bytes, *callType, 0x00, cardtool::stampOf(now), &why);
    if (!page || !card_.receive(*page, &why)) {
        ++counts_.refused;
        notes_(QStringLiteral("line %1: the card refused the page: %2")
                   .arg(lineNumber)
                   .arg(QString::fromStdString(why)));
        return Outcome::Refused;
    }
    ++counts_.paged;
    return Outcome::Paged;
}

} // namespace feed
