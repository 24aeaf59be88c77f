/*
 * Bridges Qt's paths and bytes to regularfile. readDataFile() and unreadableText() bring the limit
 * to the same size type, and the note builds its line with unreadableText() and keeps the last one
 * to hold back repeats.
 */
#include "platform/DataFile.h"

#include "platform/Logging.h"

#include <QFile>

namespace {
std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
} // namespace

DataFileRead readDataFile(const QString& path, qint64 maxBytes, regularfile::Links links) {
    DataFileRead r;
    std::string bytes;
    // A negative limit becomes 0 first; cast as it stands, -1 would turn into the largest size and
    // lift the limit.
    r.outcome = regularfile::read(nativePath(path), static_cast<std::size_t>(std::max<qint64>(maxBytes, 0)), links, bytes);
    if (r.outcome.ok())
        r.bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return r;
}

regularfile::Kind kindOfPath(const QString& path) {
    return regularfile::kindOf(nativePath(path));
}

QString unreadableText(const QString& path, const regularfile::Outcome& outcome, qint64 maxBytes) {
    return path + QStringLiteral(": ") +
           QString::fromLocal8Bit(regularfile::describe(outcome, static_cast<std::size_t>(std::max<qint64>(maxBytes, 0))));
}

void UnreadableFileNote::note(const QString& path, const regularfile::Outcome& outcome, qint64 maxBytes) {
    // A good reading or a missing file forgets the last line, so the same trouble later is named
    // afresh.
    if (outcome.ok() || outcome.status == regularfile::Status::Missing) {
        last_.clear();
        return;
    }
    const QString text = unreadableText(path, outcome, maxBytes);
    if (text == last_)
        return;
    last_ = text;
    qCWarning(lcFiles).noquote() << text + QStringLiteral(": not read; the program goes on without it");
}
