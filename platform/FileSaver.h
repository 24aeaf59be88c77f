#pragma once

#include <QByteArray>
#include <QString>

// Where the program's own files are written: the outbox, the ledger, the data files. The system's
// saver replaces each file whole (a new file, flushed to the disk, renamed over the old one) and never
// writes through a symbolic link; a test hands in one that fails as a full disk does.
class FileSaver {
public:
    struct Result {
        bool ok = false;
        QString error; // why not, as the system says it
    };

    virtual ~FileSaver() = default;

    // Replaces the file at `path` with `bytes`; a failure leaves the old file whole.
    virtual Result save(const QString& path, const QByteArray& bytes) = 0;
    // Removes the file (or the link itself) at `path`; a file already gone counts as removed.
    virtual Result remove(const QString& path) = 0;
    // Moves the entry at `from` (a file, a link, a folder: the entry itself, never what a link
    // points at) to `to`, which must not exist.
    virtual Result move(const QString& from, const QString& to) = 0;

    // The system's saver; it keeps no state.
    static FileSaver& system();
};
