/*
 * Imports old card files into the archive from a command that reports in text. The archive is
 * opened once, then each file is parsed and recorded on its own, so a bad file costs only its own
 * pages. The return value is 0 when all went in and 1 otherwise.
 */
#include "history/HistoryImport.h"

#include "history/HistoryArchive.h"
#include "store/CardFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

QString defaultHistoryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("history.sqlite"));
}

int importHistoryFiles(const QString& archivePath, const QStringList& files, QTextStream& out, QTextStream& err) {
    // SQLite creates a missing database file but not its directory.
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    HistoryArchive archive;
    const HistoryArchive::Opened opened = archive.open(archivePath);
    // Reported apart from the status, since a replaced archive can still open well and the import
    // then goes on.
    if (!opened.movedAside.isEmpty())
        err << QStringLiteral("%1 was damaged or not an archive of this program; it is now %2\n")
                   .arg(QDir::toNativeSeparators(archivePath), QDir::toNativeSeparators(opened.movedAside));
    if (opened.status != HistoryArchive::Status::Ok) {
        err << QStringLiteral("cannot open %1: %2\n").arg(QDir::toNativeSeparators(archivePath), opened.error);
        return 1;
    }
    int result = 0;
    // One table serves all files; parsing fills it from the start again each time.
    std::vector<MessageRecord> table(kMessageTableSize);
    for (const QString& name : files) {
        const QFileInfo info(name);
        QFile file(name);
        // A card file is read as the program reads the card's: a regular file, at most the header and
        // 411 slots of it.
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("%1: cannot read %2\n").arg(name, info.isFile() ? file.errorString() : QStringLiteral("(not a file)"));
            result = 1;
            continue;
        }
        const QByteArray bytes = file.read(cardfile::kLargestFile);
        CardFileHeader header;
        const int count = cardfile::parseCardFile(bytes, header, table);
        // Only the first `count` records belong to this file; those after them may be left from an
        // earlier one.
        const std::vector<MessageRecord> pages(table.begin(), table.begin() + count);
        // The folder is the file's directory, so files lying side by side are recorded under the
        // same folder.
        const HistoryArchive::Recorded r =
            archive.importPages(QDir::cleanPath(info.absolutePath()), pages, QDateTime::currentSecsSinceEpoch());
        if (r.status != HistoryArchive::Status::Ok) {
            err << QStringLiteral("%1: not recorded: %2\n").arg(name, r.status == HistoryArchive::Status::DiskFull ? QStringLiteral("the disk is full") : r.error);
            result = 1;
            continue;
        }
        out << QStringLiteral("%1: %2 pages, %3 new\n").arg(name).arg(count).arg(r.added);
    }
    return result;
}
