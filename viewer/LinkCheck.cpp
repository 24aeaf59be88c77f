#include "viewer/LinkCheck.h"

namespace linkcheck {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Printable ASCII without blank, quotes and backslash: nothing that a command line, a shell or a
// look-alike could make something else of.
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

} // namespace

std::optional<QUrl> checkedWebLink(const QString& link) {
    if (link.isEmpty() || !plainCharacters(link))
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded);
    if (!dnsName(host, 1) && !ipv6Address(host))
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
