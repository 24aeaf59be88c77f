#include "push/UrlSecret.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace urlsecret {

bool uses(const QString& url) {
    return url.contains(kPlaceholder);
}

QString problemOf(const QString& url) {
    if (!uses(url))
        return {};
    const qsizetype scheme = url.indexOf(u"://");
    if (scheme < 0)
        return {}; // not an address at all: the address check says so
    // The authority (user, host, port) ends at the first "/", "?" or "#" after "://"; a fragment is
    // never sent. The secret may stand only between the two.
    qsizetype authorityEnd = url.size();
    for (const QChar c : {u'/', u'?', u'#'}) {
        const qsizetype at = url.indexOf(c, scheme + 3);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    const qsizetype fragment = url.indexOf(u'#', authorityEnd);
    for (qsizetype at = url.indexOf(kPlaceholder); at >= 0; at = url.indexOf(kPlaceholder, at + 1))
        if (at < authorityEnd || (fragment >= 0 && at > fragment))
            return QStringLiteral("\"{secret}\" can stand only in the path or the query of \"url\"");
    return {};
}

QString forChecking(const QString& url) {
    QString u = url;
    return u.replace(kPlaceholder, QStringLiteral("secret"));
}

QString fill(const QString& url, const QString& secret) {
    QString u = url;
    // Everything but the unreserved characters (letters, digits, "-", ".", "_", "~") is encoded.
    return u.replace(kPlaceholder, QString::fromLatin1(QUrl::toPercentEncoding(secret)));
}

QString masked(QString text, const QString& secret) {
    if (secret.isEmpty())
        return text;
    // The encoded form first: it may hold the secret as it is ("abc" stays "abc").
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    text.replace(encoded, kMask, Qt::CaseInsensitive);
    text.replace(secret, kMask);
    return text;
}

std::optional<Split> split(const QString& url) {
    const QString trimmed = url.trimmed();
    if (uses(trimmed))
        return std::nullopt;
    const QUrl u(trimmed, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    QStringList segments = u.path(QUrl::FullyEncoded).split(u'/');
    // The index of the segment that is the secret.
    static const QRegularExpression kVersion(QStringLiteral("^v[0-9]+$"));
    qsizetype secretAt = -1;
    Split s;
    if (segments.size() >= 5 && segments[0].isEmpty() && segments[1] == u"api") {
        const qsizetype webhooks = kVersion.match(segments[2]).hasMatch() ? 3 : 2;
        if (segments.size() > webhooks + 2 && segments[webhooks] == u"webhooks" &&
            !segments[webhooks + 1].isEmpty())
            secretAt = webhooks + 2;
        s.form = Form::Webhooks;
    } else if (segments.size() >= 5 && segments[0].isEmpty() && segments[1] == u"services" &&
               !segments[2].isEmpty() && !segments[3].isEmpty() &&
               (segments.size() == 5 || (segments.size() == 6 && segments[5].isEmpty()))) {
        secretAt = 4;
        s.form = Form::Services;
    }
    if (secretAt < 0 || segments[secretAt].isEmpty())
        return std::nullopt;
    s.secret = QUrl::fromPercentEncoding(segments[secretAt].toLatin1());
    segments[secretAt] = kPlaceholder;
    s.url = u.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded) +
            segments.join(u'/');
    if (u.hasQuery())
        s.url += u'?' + u.query(QUrl::FullyEncoded);
    if (u.hasFragment())
        s.url += u'#' + u.fragment(QUrl::FullyEncoded);
    return s;
}

Form formOf(const QString& url) {
    const std::optional<Split> s = split(forChecking(url));
    return s ? s->form : Form::None;
}

} // namespace urlsecret
