#include "channels/Favorites.h"

#include "channels/ChannelNodes.h"
#include "text/Cp932.h"
#include "text/Cp932File.h"
#include "text/QuotedFieldReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace favoritesfile {

Contents read(const QString& path) {
    Contents c;
    const QFileInfo info(path);
    c.exists = info.exists();
    if (!c.exists)
        return c;
    if (info.size() == 0) {
        c.empty = true;
        return c;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return c; // unreadable: no favourites, as with a count that cannot be read
    QuotedFieldReader reader(cp932::decode(file.readAll()));

    const std::optional<QString> countField = reader.next();
    const std::optional<qint16> count = countField ? quotedfields::parseCount(*countField) : std::nullopt;
    if (!count)
        return c;
    for (int i = 0; i < *count; ++i) {
        const std::optional<QString> name = reader.next();
        const std::optional<QString> keyword = name ? reader.next() : std::nullopt;
        if (!keyword)
            break;
        c.entries.push_back({*name, *keyword});
    }
    return c;
}

bool create(const QString& path) {
    return cp932file::save(path, quotedfields::compose(quotedfields::quoted(QStringLiteral("0")), {})).ok;
}

} // namespace favoritesfile

std::vector<bool> favoritesShownAsNodes(const std::vector<Favorite>& favorites) {
    std::vector<bool> shown;
    shown.reserve(favorites.size());
    QSet<QString> used;
    for (const Favorite& f : favorites) {
        const bool ok =
            !f.keyword.isEmpty() && !channelkeys::isFixedKey(f.keyword) && !used.contains(f.keyword);
        if (ok)
            used.insert(f.keyword);
        shown.push_back(ok);
    }
    return shown;
}
