#include "viewer/LinkSearch.h"

namespace linksearch {

std::optional<QString> FindWebLink(const QString& text) {
    const qsizetype start = text.lastIndexOf(u"http://");
    if (start < 0)
        return std::nullopt;
    const qsizetype space = text.indexOf(u' ', start);
    if (space < 0)
        return std::nullopt;
    return text.mid(start, space - start);
}

std::optional<QString> FindMapReference(const QString& text) {
    const qsizetype start = text.lastIndexOf(u"<<");
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(u">>", start);
    if (end < 0)
        return std::nullopt;
    return text.mid(start, end + 2 - start);
}

std::optional<QString> FindMailAddress(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    if (at < 0)
        return std::nullopt;
    if (text.indexOf(u'.', at + 1) < 0)
        return std::nullopt;
    const qsizetype before = at == 0 ? -1 : text.lastIndexOf(u' ', at - 1);
    if (before < 0)
        return std::nullopt;
    const qsizetype after = text.indexOf(u' ', at + 1);
    if (after < 0)
        return std::nullopt;
    return text.mid(before, after - before);
}

} // namespace linksearch
