#pragma once

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>

// The program's files read through regularfile, with Qt's paths and bytes.
struct DataFileRead {
    QByteArray bytes;
    regularfile::Outcome outcome;
    bool ok() const { return outcome.ok(); }
    bool missing() const { return outcome.status == regularfile::Status::Missing; }
};

// The bytes of the regular file at `path`, at most `maxBytes`; links are refused unless asked for.
DataFileRead readDataFile(const QString& path, qint64 maxBytes,
                          regularfile::Links links = regularfile::Links::Refuse);

// What lies at the path, without following a link.
regularfile::Kind kindOfPath(const QString& path);

// "PATH: a FIFO, not a regular file": why a file was not read.
QString unreadableText(const QString& path, const regularfile::Outcome& outcome, qint64 maxBytes);

// The one line on stderr for a file the program does not read (it goes on as without the file). A
// file read again and again (the address book at every lookup, the card at every check) is named
// once, and again only when the reason changes or after it was read well in between.
class UnreadableFileNote final {
public:
    // Notes the outcome of a reading: says so when the file was there and not read.
    void note(const QString& path, const regularfile::Outcome& outcome, qint64 maxBytes);
    void note(const QString& path, const DataFileRead& read, qint64 maxBytes) { note(path, read.outcome, maxBytes); }

private:
    QString last_;
};
