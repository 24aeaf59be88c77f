#pragma once

#include "platform/DataFile.h"
#include "text/AtomicSaver.h"

#include <QString>
#include <vector>

// A favourite channel: the caption of its node and the keyword that picks its messages.
struct Favorite {
    QString name;
    QString keyword;

    bool operator==(const Favorite&) const = default;
};

// The favourites as last read from index.dat, in file order. The tree is built from it and the
// favourites editor edits it.
struct FavoritesTable {
    std::vector<Favorite> Favorites;
    qint16 FavoriteCount = 0;
    UnreadableFileNote unreadable; // an index.dat that is not read is named once on stderr
};

// index.dat: the count of favourites on the first line (bare, or in double quotes as the program
// writes it when it creates the file), then two quoted lines per favourite, name and keyword, in
// code page 932 with CR LF line ends.
namespace favoritesfile {

inline const QString kFileName = QStringLiteral("index.dat");
// The most of index.dat that is read: far more than the editor's favourites need.
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

struct Contents {
    bool exists = false;
    bool empty = false;            // a file of length 0
    std::vector<Favorite> entries; // the complete pairs that could be read, in file order
    regularfile::Outcome outcome;  // how the reading went
};

// A name or keyword as the file keeps it: whole, with the blanks around it removed.
QString storedForm(const QString& field);

// Reads the file at `path`; never changes it.
//
// Reading a damaged file: a first field that is not a number reads as no favourites, since without
// the count nothing says how the lines pair up; a count below 1 reads as none; a file that ends
// before the promised pairs, or with a quote that is never closed, gives the pairs read before the
// damage.
Contents read(const QString& path);

// Creates the file with the count "0" in quotes, through an atomic save (a save that fails half-way
// leaves no half-written file). False when it cannot.
bool create(const QString& path);

} // namespace favoritesfile

// The reading of index.dat into the table, for the tree and the favourites editor: a missing file is
// created with the count "0" and leaves no favourites; a file of length 0 is not read, and the table
// keeps what it held.
enum class FavoritesLoad {
    Created, // there was no file; it now holds the count "0"
    Empty,   // a file of length 0: the table is as it was
    Read,    // the table holds the file's favourites
};
FavoritesLoad LoadFavorites(FavoritesTable& table, const QString& path);

// Rewrites index.dat and the table with the editor's favourites, in list order: the bare count,
// then each name and keyword whole, with the blanks around it removed. A failed save (a character
// code page 932 cannot hold, a folder that cannot be written) leaves the old file whole and the
// table as it was; the result says why.
atomicsaver::SaveResult SaveFavorites(FavoritesTable& table, const QString& path,
                                    const std::vector<Favorite>& favorites);

// Whether each favourite can become a node of the tree, in table order: its keyword is its node
// key, so an empty keyword (the top node's key), a fixed node's key or a keyword that an earlier
// favourite already uses is refused. The refused ones are skipped; the file keeps them.
std::vector<bool> favoritesShownAsNodes(const std::vector<Favorite>& favorites);
