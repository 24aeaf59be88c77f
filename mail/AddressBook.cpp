#include "mail/AddressBook.h"

#include "platform/DataFile.h"
#include "text/AtomicSaver.h"
#include "text/Blanks.h"
#include "text/Cp932.h"
#include "text/QuotedFieldReader.h"

#include <QDir>

AddressBook::AddressBook(QString folder) : folder_(std::move(folder)) {
}

QString AddressBook::filePath() const {
    return folder_.isEmpty() ? kFileName : QDir(folder_).filePath(kFileName);
}

void AddressBook::LoadAddressBook() {
    // Only a regular file is read (never through a link, never a FIFO that would hold the lookup),
    // and at most kMaxFileBytes of it; anything else reads as an address book that cannot be read.
    const DataFileRead read = readDataFile(filePath(), kMaxFileBytes);
    if (read.missing()) {
        // A missing address book is created empty; failing to create it changes nothing here.
        atomicsaver::saveCp932Text(filePath(), quotedfields::compose(quotedfields::quoted(QStringLiteral("0")), {}));
        AddressBook_.clear();
        return;
    }
    unreadable_.note(filePath(), read, kMaxFileBytes);
    if (!read.ok()) {
        AddressBook_.clear(); // nothing can be read, so no alias has an address
        return;
    }
    if (read.bytes.isEmpty())
        return; // an empty file is not read: the table keeps what it held
    QuotedFieldReader reader(cp932::decode(read.bytes));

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

atomicsaver::SaveResult AddressBook::SaveAddressBook(const QList<Entry>& entries) {
    QList<Entry> stored;
    QStringList fields;
    stored.reserve(entries.size());
    for (const Entry& entry : entries) {
        Entry e{trimBlanks(quotedfields::storable(entry.alias)),
                trimBlanks(quotedfields::storable(entry.address))};
        fields << e.alias << e.address;
        stored.append(std::move(e));
    }
    // The table takes the new entries only once they are in the file.
    atomicsaver::SaveResult result =
        atomicsaver::saveCp932Text(filePath(), quotedfields::compose(QString::number(entries.size()), fields));
    if (result.ok)
        AddressBook_ = std::move(stored);
    return result;
}

QString AddressBook::LookupAddress(const QString& alias) {
    LoadAddressBook();
    for (const Entry& e : AddressBook_)
        if (e.alias == alias)
            return e.address;
    return kNoAddress;
}
