#pragma once

#include "platform/DataFile.h"
#include "text/AtomicSaver.h"

#include <QList>
#include <QString>

// The user's address book: aliases of mail requests and the addresses they forward to, kept in
// the file address.dat (code page 932, CR LF line ends): a count line, then for every entry its
// alias and its address, each in double quotes on a line of its own.
class AddressBook final {
public:
    struct Entry {
        QString alias;
        QString address;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The result of a lookup for an alias that has no entry.
    static inline const QString kNoAddress = QStringLiteral("None");
    static inline const QString kFileName = QStringLiteral("address.dat");
    // The most of address.dat that is read: far more than the editor's 32767 entries need.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // address.dat lies in `folder`; empty: the process's current directory.
    explicit AddressBook(QString folder);

    // Reads address.dat into the table, creating the file (count "0") when it is missing.
    void LoadAddressBook();

    // Rewrites address.dat and the table with the address book editor's entries, in list order, the
    // bare count first, each alias and address whole with the blanks around it removed. A failed
    // save (a character code page 932 cannot hold, a folder that cannot be written) leaves the old
    // file whole and the table as it was; the result says why.
    atomicsaver::SaveResult SaveAddressBook(const QList<Entry>& entries);

    // The address of the first entry whose alias equals `alias` exactly (case and blanks count),
    // or "None". Reads the file first, so edits made while the program runs take effect at once.
    QString LookupAddress(const QString& alias);

    const QList<Entry>& entries() const { return AddressBook_; }
    qsizetype AddressCount() const { return AddressBook_.size(); }

    QString filePath() const;

private:
    QString folder_;
    QList<Entry> AddressBook_;
    UnreadableFileNote unreadable_; // an address.dat that is not read is named once on stderr
};
