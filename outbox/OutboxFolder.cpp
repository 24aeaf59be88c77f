/*
 * Keeps deliveries as files in one folder, with those given up on in a folder inside it. entries()
 * scans both folders and raises a shared counter to the highest number found, and nextId() counts
 * on from there, so the scan has to come before the first new id. Writes, moves and removals go
 * through the saver, and their folder is created first when needed.
 */
#include "outbox/OutboxFolder.h"

#include "platform/FileSaver.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kIdDigits = 12;

qint64 idNumber(const QString& fileName) {
    bool ok = false;
    // Only the leading twelve characters count: "000000000042.mail" gives 42. A name without
    // twelve digits in front gives 0, which leaves the counter as it was.
    const qint64 n = QStringView(fileName).left(kIdDigits).toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

OutboxFolder::OutboxFolder(QString folder, QString suffix, FileSaver& saver)
    : folder_(std::move(folder)), suffix_(std::move(suffix)), saver_(saver) {
}

QString OutboxFolder::failedFolder() const {
    return QDir(folder_).filePath(kFailedFolder);
}

QString OutboxFolder::pathOf(const QString& id) const {
    return QDir(folder_).filePath(id + suffix_);
}

// Picked by hand: a name filter is a regular expression, which would be compiled at every start.
QStringList OutboxFolder::named(const QString& folder) const {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // In failed/ this also drops what was moved aside: "000000000042.mail.damaged" does not end in
    // ".mail".
    names.removeIf([this](const QString& name) { return !name.endsWith(suffix_); });
    return names;
}

void OutboxFolder::noteId(const QString& name) {
    lastId_ = std::max(lastId_, idNumber(name));
}

QStringList OutboxFolder::entries() {
    const QStringList names = named(folder_);
    for (const QString& name : names)
        noteId(name);
    // What failed/ holds counts too: an id is never used twice.
    for (const QString& name :
         QDir(failedFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        noteId(name);
    return names;
}

QStringList OutboxFolder::failedEntries() const {
    return named(failedFolder());
}

DataFileRead OutboxFolder::read(const QString& name, qint64 maxBytes) const {
    return readDataFile(QDir(folder_).filePath(name), maxBytes);
}

DataFileRead OutboxFolder::readFailed(const QString& name, qint64 maxBytes) const {
    return readDataFile(QDir(failedFolder()).filePath(name), maxBytes);
}

bool OutboxFolder::ensureFolder(const QString& path, QString* error) const {
    if (QDir().mkpath(path))
        return true;
    if (error)
        *error = QStringLiteral("cannot create %1").arg(path);
    return false;
}

void OutboxFolder::moveAside(const QString& name) {
    if (!ensureFolder(failedFolder(), nullptr))
        return;
    const QString from = QDir(folder_).filePath(name);
    QString to = QDir(failedFolder()).filePath(name + kDamagedSuffix);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too. Taken
    // names go on as ".damaged2", ".damaged3".
    for (int n = 2; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n)
        to = QDir(failedFolder()).filePath(name + kDamagedSuffix + QString::number(n));
    saver_.move(from, to);
}

QString OutboxFolder::nextId() {
    // Zero padding makes name order match number order: after 42 comes "000000000043".
    return QStringLiteral("%1").arg(++lastId_, kIdDigits, 10, QLatin1Char('0'));
}

bool OutboxFolder::save(const QString& id, const QByteArray& bytes, QString* error) {
    if (!ensureFolder(folder_, error))
        return false;
    const FileSaver::Result r = saver_.save(pathOf(id), bytes);
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool OutboxFolder::remove(const QString& id, QString* error) {
    const FileSaver::Result r = saver_.remove(pathOf(id));
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool OutboxFolder::moveToFailed(const QString& id, const QByteArray& bytes, QString* error) {
    if (!ensureFolder(failedFolder(), error))
        return false;
    // The copy in failed/ is written before the outbox file goes, so a failure between the two
    // leaves the delivery in both folders rather than in neither.
    const FileSaver::Result r = saver_.save(QDir(failedFolder()).filePath(id + suffix_), bytes);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    return remove(id, error);
}
