#include "mail/AddressBook.h"

#include "text/Blanks.h"
#include "text/Cp932.h"
#include "text/Cp932File.h"
#include "text/QuotedFieldReader.h"

#include <QDir>
#include <QFile>

namespace {

constexpr qsizetype kAliasColumn = 20;
constexpr qsizetype kAddressColumn = 40;

// The file has no escape for a double quote and one field per line, so a field cannot keep
// quotes or line ends: they are left out when writing.
QString storableField(QString field) {
    field.remove(u'"');
    field.remove(u'\r');
    field.remove(u'\n');
    return field;
}

bool writeFile(const QString& path, const QString& text) {
    return cp932file::save(path, text).ok;
}

} // namespace

AddressBook::AddressBook(QString folder) : folder_(std::move(folder)) {
}

QString AddressBook::filePath() const {
    return folder_.isEmpty() ? kFileName : QDir(folder_).filePath(kFileName);
}

void AddressBook::LoadAddressBook() {
    QFile file(filePath());
    if (!file.exists()) {
        // A missing address book is created empty; failing to create it changes nothing here.
        writeFile(filePath(), quotedfields::compose(quotedfields::quoted(QStringLiteral("0")), {}));
        AddressBook_.clear();
        return;
    }
    if (file.size() == 0)
        return; // an empty file is not read: the table keeps what it held
    if (!file.open(QIODevice::ReadOnly)) {
        AddressBook_.clear(); // nothing can be read, so no alias has an address
        return;
    }
    QuotedFieldReader reader(cp932::decode(file.readAll()));

    // A damaged file is read as far as it reads well and never rewritten here: the entries whose
    // alias and address both read are used, in file order. The count bounds the entries when it is
    // a number; when it is not, every complete entry that follows it is used. An unmatched quote
    // ends the reading, and an alias without its address is dropped.
    const std::optional<QString> countField = reader.next();
    const std::optional<qint16> count = countField ? quotedfields::parseCount(*countField) : std::nullopt;
    QList<Entry> entries;
    if (countField && (!count || *count > 0)) {
        while (!count || entries.size() < *count) {
            std::optional<QString> alias = reader.next();
            if (!alias)
                break;
            std::optional<QString> address = reader.next();
            if (!address)
                break;
            entries.append({std::move(*alias), std::move(*address)});
        }
    }
    AddressBook_ = std::move(entries);
}

bool AddressBook::SaveAddressBook(const QStringList& rows) {
    QList<Entry> entries;
    QStringList fields;
    entries.reserve(rows.size());
    for (const QString& row : rows) {
        Entry e{trimBlanks(storableField(QStringView(row).left(kAliasColumn).toString())),
                trimBlanks(storableField(QStringView(row).right(kAddressColumn).toString()))};
        fields << e.alias << e.address;
        entries.append(std::move(e));
    }
    // The table takes the new entries only once they are in the file: a failed save leaves both
    // as they were.
    if (!writeFile(filePath(), quotedfields::compose(QString::number(rows.size()), fields)))
        return false;
    AddressBook_ = std::move(entries);
    return true;
}

QString AddressBook::LookupAddress(const QString& alias) {
    LoadAddressBook();
    for (const Entry& e : AddressBook_)
        if (e.alias == alias)
            return e.address;
    return kNoAddress;
}
