#include "tools/DecoderLine.h"

#include <array>
#include <cstring>

namespace feed {

namespace {

// A literal at the start of `s` is taken off it. The bytes are compared as they are (every line is
// tried against several literals, and a case-sensitive compare needs nothing more).
bool eat(QStringView& s, QStringView literal) {
    if (s.size() < literal.size() ||
        std::memcmp(s.data(), literal.data(), static_cast<std::size_t>(literal.size()) * sizeof(QChar)) != 0)
        return false;
    s = s.sliced(literal.size());
    return true;
}

void skipBlanks(QStringView& s) {
    while (!s.isEmpty() && s.front() == u' ')
        s = s.mid(1);
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Decimal digits at the start of `s`: a capcode has at most ten, so more than twelve is no address.
std::optional<std::uint64_t> eatNumber(QStringView& s) {
    qsizetype n = 0;
    std::uint64_t value = 0;
    while (n < s.size() && isDigit(s[n])) {
        if (n == 12)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(s[n].unicode() - u'0');
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    s = s.mid(n);
    return value;
}

bool allBlanks(QStringView s) {
    for (QChar c : s)
        if (c != u' ')
            return false;
    return true;
}

std::optional<DecodedPage> parsePocsag(QStringView s) {
    // Static strings: a page's protocol is a copy of one, which allocates nothing.
    static const std::array<QString, 3> kNames = {QStringLiteral("POCSAG512"), QStringLiteral("POCSAG1200"),
                                                  QStringLiteral("POCSAG2400")};
    DecodedPage page;
    if (QStringView rest = s; !eat(rest, u"POCSAG"))
        return std::nullopt;
    for (const QString& name : kNames) {
        QStringView rest = s;
        if (eat(rest, name) && eat(rest, u": ")) {
            page.protocol = name;
            s = rest;
            break;
        }
    }
    if (page.protocol.isEmpty() || !eat(s, u"Address:"))
        return std::nullopt;
    skipBlanks(s);
    const std::optional<std::uint64_t> address = eatNumber(s);
    if (!address || !eat(s, u"  Function: ") || s.isEmpty() || s[0] < u'0' || s[0] > u'3')
        return std::nullopt;
    page.addresses = {*address};
    page.function = s[0].unicode() - u'0';
    s = s.mid(1);
    if (allBlanks(s)) {
        page.kind = PageKind::Tone;
        return page;
    }
    if (eat(s, u"  Alpha:   ") || eat(s, u"  Skyper:  "))
        page.kind = PageKind::Alpha;
    else if (eat(s, u"  Numeric: "))
        page.kind = PageKind::Numeric;
    else
        return std::nullopt;
    page.text = s.toString();
    return page;
}

// "FLEX|date time|baud/levels/frag/phase|cycle.frame|capcode[ capcode...]|ALN|text"
std::optional<DecodedPage> parseFlexPiped(QStringView s) {
    if (!eat(s, u"FLEX|"))
        return std::nullopt;
    // Three fields this feed does not need, then the capcodes and the type.
    for (int field = 0; field < 3; ++field) {
        const qsizetype bar = s.indexOf(u'|');
        if (bar <= 0)
            return std::nullopt;
        s = s.mid(bar + 1);
    }
    DecodedPage page;
    page.protocol = QStringLiteral("FLEX");
    while (true) {
        const std::optional<std::uint64_t> capcode = eatNumber(s);
        if (!capcode)
            return std::nullopt;
        page.addresses.push_back(*capcode);
        if (eat(s, u"|"))
            break;
        if (!eat(s, u" "))
            return std::nullopt;
    }
    if (eat(s, u"ALN|"))
        page.kind = PageKind::Alpha;
    else if (eat(s, u"NUM|"))
        page.kind = PageKind::Numeric;
    else if (eat(s, u"TON|"))
        page.kind = PageKind::Tone;
    else
        return std::nullopt;
    page.text = s.toString();
    if (page.kind == PageKind::Tone && !allBlanks(s))
        page.kind = PageKind::Numeric;
    return page;
}

// "FLEX: date time baud/levels/phase cycle.frame [capcode] TYPE text"
ParsedLine parseFlexSpaced(QStringView s) {
    if (!eat(s, u"FLEX: "))
        return {};
    const qsizetype open = s.indexOf(u" [");
    if (open <= 0)
        return {};
    s = s.mid(open + 2);
    const std::optional<std::uint64_t> capcode = eatNumber(s);
    if (!capcode || !eat(s, u"] "))
        return {};
    DecodedPage page;
    page.protocol = QStringLiteral("FLEX");
    page.addresses = {*capcode};
    if (eat(s, u"NUM")) {
        page.kind = PageKind::Numeric;
    } else if (eat(s, u"TON")) {
        page.kind = PageKind::Tone;
    } else if (eat(s, u"ALN")) {
        page.kind = PageKind::Alpha;
    } else if (eat(s, u"UNK")) {
        return {std::nullopt, QStringLiteral("a FLEX page of a type that carries no text")};
    } else {
        return {};
    }
    if (!s.isEmpty() && !eat(s, u" "))
        return {};
    page.text = s.toString();
    if (page.kind == PageKind::Tone && !allBlanks(s))
        page.kind = PageKind::Numeric; // a tone page with a short numeric message
    return {std::move(page), {}};
}

ParsedLine parseAt(QStringView s) {
    if (std::optional<DecodedPage> page = parsePocsag(s))
        return {std::move(page), {}};
    if (std::optional<DecodedPage> page = parseFlexPiped(s))
        return {std::move(page), {}};
    return parseFlexSpaced(s);
}

// The decoder's names of the ASCII control characters, as it prints them inside a text.
constexpr std::array<QStringView, 33> kControlNames = {
    u"NUL", u"SOH", u"STX", u"ETX", u"EOT", u"ENQ", u"ACK", u"BEL", u"BS",  u"HT",  u"LF",
    u"VT",  u"FF",  u"CR",  u"SO",  u"SI",  u"DLE", u"DC1", u"DC2", u"DC3", u"DC4", u"NAK",
    u"SYN", u"ETB", u"CAN", u"EM",  u"SUB", u"ESC", u"FS",  u"GS",  u"RS",  u"US",  u"DEL"};

// The control character a "<NAME>" at the start of `s` stands for, and its length.
std::optional<std::pair<char16_t, qsizetype>> controlName(QStringView s) {
    if (s.size() < 4 || s[0] != u'<')
        return std::nullopt;
    for (std::size_t i = 0; i < kControlNames.size(); ++i) {
        const QStringView name = kControlNames[i];
        if (s.mid(1).startsWith(name) && s.size() > name.size() + 1 && s[name.size() + 1] == u'>')
            return std::pair{i == 32 ? char16_t{0x7F} : static_cast<char16_t>(i), name.size() + 2};
    }
    return std::nullopt;
}

} // namespace

ParsedLine parseDecoderLine(QStringView line) {
    ParsedLine parsed = parseAt(line);
    // Prefixes of --label and --timestamp end in ": "; a handful is more than the decoder writes.
    qsizetype from = 0;
    for (int prefix = 0; prefix < 4 && !parsed.page && parsed.skipped.isEmpty(); ++prefix) {
        const qsizetype colon = line.indexOf(u": ", from);
        if (colon < 0)
            break;
        from = colon + 2;
        parsed = parseAt(line.mid(from));
    }
    if (!parsed.page && parsed.skipped.isEmpty())
        parsed.skipped = QStringLiteral("not a page line");
    return parsed;
}

QString cleanPageText(QStringView printed) {
    // The text never grows (a control's name stands for one character, a line end or tab becomes at
    // most one blank), so it is written in place into a string of the printed size.
    QString text(printed.size(), Qt::Uninitialized);
    QChar* const out = text.data();
    qsizetype size = 0;
    bool lastWasLineEnd = false;
    for (qsizetype i = 0; i < printed.size();) {
        char16_t c = printed[i].unicode();
        // Printable ASCII other than the "<" of a control's name, most of a page, is taken as it is.
        if (c >= 0x20 && c < 0x7F && c != u'<') {
            out[size++] = QChar(c);
            lastWasLineEnd = false;
            ++i;
            continue;
        }
        qsizetype length = 1;
        if (const auto named = controlName(printed.mid(i))) {
            c = named->first;
            length = named->second;
        }
        i += length;
        const bool lineEnd = c == u'\r' || c == u'\n';
        if (lineEnd || c == u'\t') {
            // CR LF is one line end; any other tab or line end is one blank.
            if (!(c == u'\n' && lastWasLineEnd && size > 0 && out[size - 1] == u' '))
                out[size++] = u' ';
            lastWasLineEnd = c == u'\r';
            continue;
        }
        lastWasLineEnd = false;
        // Printable ASCII, most of a page, is no control character.
        if ((c < 0x20 || c >= 0x7F) && QChar::category(c) == QChar::Other_Control)
            continue;
        out[size++] = QChar(c);
    }
    while (size > 0 && out[size - 1] == u' ')
        --size;
    text.truncate(size);
    return text;
}

} // namespace feed
