// index.dat and address.dat: the quoted-field reader with the favourites and address-book readers on
// top. A file that reads well is written back by the program's own saver and reads the same.

#include "FuzzCheck.h"
#include "channels/Favorites.h"
#include "mail/AddressBook.h"
#include "text/Blanks.h"
#include "text/Cp932.h"
#include "text/QuotedFieldReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const std::uint8_t* data, std::size_t size) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir temp;
    const QDir dir(temp.path());
    QDir(dir.filePath(QStringLiteral("in"))).removeRecursively();
    QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
    FUZZ_CHECK(dir.mkpath(QStringLiteral("in")) && dir.mkpath(QStringLiteral("out")));
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));

    // The field reader alone: it always ends, and no field holds a quote or a line end.
    {
        QuotedFieldReader reader(
            cp932::decode(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
        qsizetype fields = 0;
        while (std::optional<QString> field = reader.next()) {
            FUZZ_CHECK(!field->contains(u'"') && !field->contains(u'\r') && !field->contains(u'\n'));
            FUZZ_CHECK(++fields <= static_cast<qsizetype>(size) + 1);
        }
    }

    // Favourites: read, save the pairs read, read again.
    writeFile(in + QStringLiteral("/index.dat"), data, size);
    const favoritesfile::Contents read = favoritesfile::read(in + QStringLiteral("/index.dat"));
    FUZZ_CHECK(read.exists);
    FavoritesTable table;
    const atomicsaver::SaveResult saved =
        SaveFavorites(table, out + QStringLiteral("/index.dat"), read.entries);
    FUZZ_CHECK(saved.ok);
    const favoritesfile::Contents again = favoritesfile::read(out + QStringLiteral("/index.dat"));
    // What was read is stored with the blanks around each field removed, and reads back the same.
    std::vector<Favorite> trimmed;
    for (const Favorite& f : read.entries)
        trimmed.push_back({trimBlanks(f.name), trimBlanks(f.keyword)});
    FUZZ_CHECK(table.Favorites == trimmed);
    FUZZ_CHECK(again.entries == trimmed);

    // The address book the same way.
    writeFile(in + QStringLiteral("/address.dat"), data, size);
    AddressBook book(in);
    book.LoadAddressBook();
    AddressBook copy(out);
    FUZZ_CHECK(copy.SaveAddressBook(book.entries()).ok);
    AddressBook reread(out);
    reread.LoadAddressBook();
    QList<AddressBook::Entry> expected;
    for (const AddressBook::Entry& e : book.entries())
        expected.append({trimBlanks(e.alias), trimBlanks(e.address)});
    FUZZ_CHECK(copy.entries() == expected);
    FUZZ_CHECK(reread.entries() == expected);
    return 0;
}
