/*
 * Picks the clickable stretch out of a message, each search working on its own and returning a
 * copy of the text it found, or nothing.
 */
#include "viewer/LinkSearch.h"

namespace linksearch {

namespace {

// The last `open` in the text up to the first `close` after it, `close` included when `withClose`.
std::optional<QString> lastOpenToClose(const QString& text, QStringView open, QStringView close,
                                       bool withClose) {
    const qsizetype start = text.lastIndexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(close, start);
    if (end < 0)
        return std::nullopt;
    return text.mid(start, end + (withClose ? close.size() : 0) - start);
}

} // namespace

std::optional<QString> FindWebLink(const QString& text) {
    return lastOpenToClose(text, u"http://", u" ", false);
}

std::optional<QString> FindMapReference(const QString& text) {
    return lastOpenToClose(text, u"<<", u">>", true);
}

std::optional<QString> FindMailAddress(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    if (at < 0)
        return std::nullopt;
    if (text.indexOf(u'.', at + 1) < 0)
        return std::nullopt;
    // A start position of -1 would make lastIndexOf search from the end of the text, so an "@" in
    // first place is handled apart.
    const qsizetype before = at == 0 ? -1 : text.lastIndexOf(u' ', at - 1);
    if (before < 0)
        return std::nullopt;
    const qsizetype after = text.indexOf(u' ', at + 1);
    if (after < 0)
        return std::nullopt;
    return text.mid(before, after - before);
}

} // namespace linksearch
