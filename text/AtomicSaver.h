#pragma once

#include <QByteArray>
#include <QString>

// The one saver of the program's data files (index.dat, address.dat, signature.dat as code page 932
// text; the outbox's mails and the forwarding ledger as bytes): each written atomically, so that a
// save that fails at any point leaves the old file whole, and never written through a symbolic
// link. The writing itself is the program's file saver (FileSaver), which a test may hand in.
class FileSaver;

namespace atomicsaver {

struct SaveResult {
    bool ok = false;
    // Set when the text holds a character code page 932 cannot write; nothing is written then.
    QChar unencodable;
    bool hasUnencodable = false;
    // Why the save failed, as the system says it (empty on success).
    QString error;
};

// Writes `text` to `path` in code page 932. Refuses, writing nothing, when a character cannot be
// encoded: a data file never gets a '?' in place of what the user typed.
SaveResult saveCp932Text(const QString& path, const QString& text);
SaveResult saveCp932Text(FileSaver& saver, const QString& path, const QString& text);

// Writes bytes that are already encoded (the outbox's files, the ledger) the same atomic way.
SaveResult saveBytes(const QString& path, const QByteArray& bytes);
SaveResult saveBytes(FileSaver& saver, const QString& path, const QByteArray& bytes);

} // namespace atomicsaver
