#include "viewer/LinkCheck.h"

#include <algorithm>

namespace linkcheck {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Printable ASCII without blank, quotes and backslash: no address of the common form holds others,
// and full-width look-alikes are kept out.
bool plainCharacters(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || u == u'"' || u == u'\'' || u == u'\\' || u == u'`')
            return false;
    }
    return true;
}

// A DNS name: labels of letters, digits and "-", not starting or ending with "-", joined by dots.
bool dnsName(const QString& host, int minimumLabels) {
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(u'.');
    if (labels.size() < minimumLabels)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label)
            if (!isAsciiLetterOrDigit(c) && c != u'-')
                return false;
    }
    return true;
}

// An IPv6 address as QUrl gives it from between brackets, which it has checked against the address
// syntax: hexadecimal digits, colons, the dots of an IPv4 ending, and a zone after "%". A future
// address form ("[v1.…]") is not one.
bool ipv6Address(const QString& host) {
    const qsizetype zone = host.indexOf(u'%');
    const QStringView address = QStringView(host).left(zone < 0 ? host.size() : zone);
    if (!address.contains(u':'))
        return false;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex && u != u':' && u != u'.')
            return false;
    }
    return true;
}

// The characters that end a host in a link's text: the start of a port, path, query or fragment,
// or a blank.
bool endsHost(QChar c) {
    return c == u'/' || c == u':' || c == u'?' || c == u'#' || c.isSpace();
}

// Full-width forms of ASCII letters, digits and signs (U+FF01 to U+FF5E): look-alikes of a host's
// ASCII, which a name lookup would quietly turn into the ASCII they look like.
bool fullWidthAscii(QChar c) {
    return c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E;
}

// One script per label: Han, Hiragana and Katakana count as the one script Japanese is written in;
// digits, "-" and the long vowel mark (Common) and combining marks (Inherited) belong to any.
bool oneScript(QStringView label) {
    std::optional<QChar::Script> seen;
    for (const QChar c : label) {
        QChar::Script script = c.script();
        if (script == QChar::Script_Common || script == QChar::Script_Inherited)
            continue;
        if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
            script = QChar::Script_Han;
        if (seen && *seen != script)
            return false;
        seen = script;
    }
    return true;
}

bool decimalLabel(QStringView label) {
    if (label.isEmpty())
        return false;
    for (const QChar c : label)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A host whose last label is a number (decimal, or hexadecimal after "0x") is an IPv4 address to a
// browser, which also reads "127.1", "0x7f.1" and "010.0.0.1" (octal) as one. Only the dotted
// four-number form, each number 0 to 255 without a leading zero, says plainly which address opens.
bool numericHost(const QString& host) {
    const QString last = host.section(u'.', -1);
    const bool hex = last.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    if (!decimalLabel(last) && !hex)
        return false;
    return true;
}

bool dottedQuad(const QString& host) {
    const QStringList numbers = host.split(u'.');
    if (numbers.size() != 4)
        return false;
    for (const QString& n : numbers) {
        if (!decimalLabel(n) || n.size() > 3 || (n.size() > 1 && n.startsWith(u'0')) || n.toInt() > 255)
            return false;
    }
    return true;
}

// The host as it goes into the URL: lower-case ASCII, a Japanese (or other) name in its ASCII form.
// Nothing when the name is no DNS name, a numeric host is not a dotted four-number address, or the
// name holds a look-alike: full-width ASCII, a label that mixes scripts, or characters that the
// ASCII form would turn into others (half-width katakana, a full-width dot).
std::optional<QString> asciiHost(const QString& host) {
    if (host.isEmpty())
        return std::nullopt;
    if (numericHost(host))
        return dottedQuad(host) ? std::optional(host) : std::nullopt;
    for (const QChar c : host)
        if (fullWidthAscii(c))
            return std::nullopt;
    const QString ace = QString::fromLatin1(QUrl::toAce(host));
    if (ace.isEmpty() || !dnsName(ace, 1))
        return std::nullopt;
    // The name the ASCII form stands for, whether the text wrote it in Japanese or as "xn--".
    const QString named = QUrl::fromAce(ace.toLatin1(), QUrl::IgnoreIDNWhitelist);
    const bool ascii = std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii && named != host.toLower())
        return std::nullopt;
    for (const QString& label : named.split(u'.'))
        if (!oneScript(label))
            return std::nullopt;
    return ace;
}

bool hexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The rest of a web link after its host, printable ASCII, with what a URL cannot carry escaped:
// characters no part of a URL may hold, a "%" that starts no escape, a second "#".
QByteArray carried(QStringView tail) {
    const QByteArray bytes = tail.toLatin1();
    QByteArray out;
    bool fragment = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool escape =
            c == '%' && i + 2 < bytes.size() && hexDigit(bytes[i + 1]) && hexDigit(bytes[i + 2]);
        const bool cannot =
            QByteArrayView("\"<>\\^`{|}[]").contains(c) || (c == '%' && !escape) || (c == '#' && fragment);
        if (c == '#')
            fragment = true;
        if (cannot)
            out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).toUpper();
        else
            out += c;
    }
    return out;
}

// Escapes of unreserved characters unescaped and the others in upper case: the form QUrl writes
// the same URL in (RFC 3986, 6.2.2).
QByteArray normalEscapes(const QByteArray& url) {
    QByteArray out;
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && hexDigit(url[i + 1]) && hexDigit(url[i + 2])) {
            const char c = static_cast<char>(url.mid(i + 1, 2).toInt(nullptr, 16));
            const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                    (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
            out += unreserved ? QByteArray(1, c) : url.mid(i, 3).toUpper();
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

} // namespace

std::optional<QUrl> checkedWebLink(const QString& link) {
    QString scheme;
    for (const char* known : {"http", "https"}) {
        if (link.startsWith(QLatin1StringView(known) + QStringLiteral("://")))
            scheme = QLatin1StringView(known);
    }
    if (scheme.isEmpty())
        return std::nullopt;
    const QString rest = link.mid(scheme.size() + 3);

    // The host: an IPv6 address runs to its closing bracket, any other host to the first character
    // that ends a host.
    qsizetype hostEnd = 0;
    QString ace;
    if (rest.startsWith(u'[')) {
        hostEnd = rest.indexOf(u']');
        if (hostEnd < 0)
            return std::nullopt;
        ++hostEnd;
        const QString address = rest.mid(1, hostEnd - 2).toLower();
        if (!ipv6Address(address))
            return std::nullopt;
        ace = u'[' + address + u']';
    } else {
        while (hostEnd < rest.size() && !endsHost(rest[hostEnd]))
            ++hostEnd;
        const std::optional<QString> host = asciiHost(rest.left(hostEnd));
        if (!host)
            return std::nullopt;
        ace = *host;
    }

    // After the host the URL runs to the first character that is not printable ASCII.
    qsizetype end = hostEnd;
    while (end < rest.size() && rest[end].unicode() > 0x20 && rest[end].unicode() < 0x7F)
        ++end;
    QStringView tail = QStringView(rest).sliced(hostEnd, end - hostEnd);

    QByteArray encoded = scheme.toLatin1() + "://" + ace.toLatin1();
    if (tail.startsWith(u':')) {
        qsizetype digits = 1;
        while (digits < tail.size() && tail[digits] >= u'0' && tail[digits] <= u'9')
            ++digits;
        bool ok = false;
        const int port = tail.sliced(1, digits - 1).toInt(&ok);
        if (!ok || digits > 6 || port < 1 || port > 65535)
            return std::nullopt;
        if (digits < tail.size() && tail[digits] != u'/' && tail[digits] != u'?' && tail[digits] != u'#')
            return std::nullopt;
        encoded += tail.sliced(0, digits).toLatin1();
        tail = tail.sliced(digits);
    }
    encoded += carried(tail);

    // QUrl may write the same URL in its normal form (unreserved characters unescaped, escapes in
    // upper case); anything else it would change means the text is not the URL it would open.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.toEncoded() != normalEscapes(encoded))
        return std::nullopt;
    return url;
}

std::optional<QUrl> checkedMailLink(const QString& link) {
    // The pane's mail link begins with the blank before the address.
    const QString address = link.startsWith(u' ') ? link.mid(1) : link;
    if (address.size() > 254 || !plainCharacters(address))
        return std::nullopt;
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || address.indexOf(u'@', at + 1) >= 0)
        return std::nullopt;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.size() > 64 || local.startsWith(u'-') || local.startsWith(u'.') || local.endsWith(u'.') ||
        local.contains(QStringLiteral("..")))
        return std::nullopt;
    for (const QChar c : local)
        if (!isAsciiLetterOrDigit(c) && c != u'.' && c != u'_' && c != u'+' && c != u'-')
            return std::nullopt;
    if (!dnsName(domain, 2))
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace linkcheck
