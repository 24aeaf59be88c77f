/*
 * Moves favourites between index.dat and the in-memory table, and decides which of them can become
 * tree nodes. Loading reads the file into a separate result first, so the table changes only once
 * the outcome is known. Saving goes the other way round: it writes the file first and touches the
 * table's favourites only on success. The node test works on a list alone and changes neither.
 */
#include "channels/Favorites.h"

#include "channels/ChannelNodes.h"
#include "platform/DataFile.h"
#include "text/AtomicSaver.h"
#include "text/Blanks.h"
#include "text/Cp932.h"
#include "text/QuotedFieldReader.h"

#include <QSet>

namespace favoritesfile {

Contents read(const QString& path) {
    Contents c;
    // Only a regular file is read (never through a link, never a FIFO that would hold the window),
    // and at most kMaxFileBytes of it; anything else reads as a file that cannot be read.
    const DataFileRead file = readDataFile(path, kMaxFileBytes);
    c.outcome = file.outcome;
    c.exists = !file.missing();
    if (!c.exists)
        return c;
    if (!file.ok())
        return c; // unreadable: no favourites, as with a count that cannot be read
    if (file.bytes.isEmpty()) {
        c.empty = true;
        return c;
    }
    QuotedFieldReader reader(cp932::decode(file.bytes));

    const std::optional<QString> countField = reader.next();
    const std::optional<qint16> count = countField ? quotedfields::parseCount(*countField) : std::nullopt;
    if (!count)
        return c;
    for (int i = 0; i < *count; ++i) {
        const std::optional<QString> name = reader.next();
        const std::optional<QString> keyword = name ? reader.next() : std::nullopt;
        // With a count of 2 and only three fields after it, the third is a name without a keyword,
        // so one pair is kept.
        if (!keyword)
            break;
        c.entries.push_back({*name, *keyword});
    }
    return c;
}

bool create(const QString& path) {
    return atomicsaver::saveCp932Text(path, quotedfields::compose(quotedfields::quoted(QStringLiteral("0")), {})).ok;
}

} // namespace favoritesfile

FavoritesLoad LoadFavorites(FavoritesTable& table, const QString& path) {
    const favoritesfile::Contents file = favoritesfile::read(path);
    table.unreadable.note(path, file.outcome, favoritesfile::kMaxFileBytes);
    if (!file.exists) {
        favoritesfile::create(path);
        table.Favorites.clear();
        table.FavoriteCount = 0;
        return FavoritesLoad::Created;
    }
    if (file.empty)
        return FavoritesLoad::Empty;
    // An unreadable file or a bad count also arrives here, with no entries, and so clears the
    // table. The cast fits because the reader adds no more pairs than its qint16 count.
    table.Favorites = file.entries;
    table.FavoriteCount = static_cast<qint16>(file.entries.size());
    return FavoritesLoad::Read;
}

QString favoritesfile::storedForm(const QString& field) {
    return trimBlanks(quotedfields::storable(field));
}

atomicsaver::SaveResult SaveFavorites(FavoritesTable& table, const QString& path,
                                    const std::vector<Favorite>& favorites) {
    // These trimmed forms go to both the file and the table, so the two agree after a save.
    std::vector<Favorite> stored;
    QStringList fields;
    stored.reserve(favorites.size());
    for (const Favorite& f : favorites) {
        Favorite s{favoritesfile::storedForm(f.name), favoritesfile::storedForm(f.keyword)};
        fields << s.name << s.keyword;
        stored.push_back(std::move(s));
    }
    atomicsaver::SaveResult result =
        atomicsaver::saveCp932Text(path, quotedfields::compose(QString::number(favorites.size()), fields));
    if (result.ok) {
        // The size has to be taken before the move below, which gives the contents away.
        table.FavoriteCount = static_cast<qint16>(stored.size());
        table.Favorites = std::move(stored);
    }
    return result;
}

std::vector<bool> favoritesShownAsNodes(const std::vector<Favorite>& favorites) {
    std::vector<bool> shown;
    shown.reserve(favorites.size());
    QSet<QString> used;
    for (const Favorite& f : favorites) {
        // Keywords "", "READ", "x", "x" give false, false, true, false.
        const bool ok =
            !f.keyword.isEmpty() && !channelkeys::isFixedKey(f.keyword) && !used.contains(f.keyword);
        if (ok)
            used.insert(f.keyword);
        shown.push_back(ok);
    }
    return shown;
}
