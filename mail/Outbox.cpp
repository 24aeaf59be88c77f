#include "mail/Outbox.h"

#include "platform/DataFile.h"
#include "platform/FileSaver.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kIdDigits = 12;

qint64 idNumber(const QString& fileName) {
    bool ok = false;
    const qint64 n = QStringView(fileName).left(kIdDigits).toLongLong(&ok);
    return ok ? n : 0;
}

// Every entry named as a mail: files, and also links, FIFOs and folders, which are not read but
// moved aside. Picked by hand: a name filter is a regular expression, which would be compiled at
// every start.
QStringList mailEntries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeIf([](const QString& name) { return !name.endsWith(Outbox::kSuffix); });
    return names;
}

} // namespace

Outbox::Outbox(QString folder) : Outbox(std::move(folder), FileSaver::system()) {
}

Outbox::Outbox(QString folder, FileSaver& saver) : folder_(std::move(folder)), saver_(saver) {
}

QString Outbox::failedFolder() const {
    return QDir(folder_).filePath(kFailedFolder);
}

QString Outbox::pathOf(const QString& id) const {
    return QDir(folder_).filePath(id + kSuffix);
}

bool Outbox::ensureFolder(const QString& path, QString* error) const {
    if (QDir().mkpath(path))
        return true;
    if (error)
        *error = QStringLiteral("cannot create %1").arg(path);
    return false;
}

// Kept for a person to look at, never sent: what it would send is not known for sure, or must not go
// out. The entry itself moves, so a link keeps pointing where it did and its target is untouched.
void Outbox::moveAside(const QString& name) {
    if (!ensureFolder(failedFolder(), nullptr))
        return;
    const QString from = QDir(folder_).filePath(name);
    QString to = QDir(failedFolder()).filePath(name + kDamagedSuffix);
    for (int n = 2; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n)
        to = QDir(failedFolder()).filePath(name + kDamagedSuffix + QString::number(n));
    saver_.move(from, to);
}

Outbox::Loaded Outbox::load() {
    Loaded loaded;
    for (const QString& name : mailEntries(folder_)) {
        lastId_ = std::max(lastId_, idNumber(name));
        const DataFileRead file = readDataFile(QDir(folder_).filePath(name), OutboxMail::kMaxFileBytes);
        QString why;
        std::optional<OutboxMail> mail;
        if (file.ok())
            mail = OutboxMail::fromJson(file.bytes, &why);
        else
            why = unreadableText(name, file.outcome, OutboxMail::kMaxFileBytes);
        if (mail && mail->id + kSuffix != name) {
            why = QStringLiteral("its id is not its name");
            mail.reset();
        }
        if (mail) {
            loaded.mails.append(std::move(*mail));
            continue;
        }
        loaded.damaged.append({name, why});
        moveAside(name);
    }
    for (const QString& name : QDir(failedFolder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        lastId_ = std::max(lastId_, idNumber(name));
    return loaded;
}

QList<CardMessageKey> Outbox::failedMessages() const {
    QList<CardMessageKey> keys;
    for (const QString& name : mailEntries(failedFolder())) {
        const DataFileRead file = readDataFile(QDir(failedFolder()).filePath(name), OutboxMail::kMaxFileBytes);
        if (!file.ok())
            continue;
        if (const std::optional<OutboxMail> mail = OutboxMail::fromJson(file.bytes))
            keys.append(mail->message);
    }
    return keys;
}

QString Outbox::nextId() {
    return QStringLiteral("%1").arg(++lastId_, kIdDigits, 10, QLatin1Char('0'));
}

bool Outbox::save(const OutboxMail& mail, QString* error) {
    if (!ensureFolder(folder_, error))
        return false;
    const FileSaver::Result r = saver_.save(pathOf(mail.id), mail.toJson());
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool Outbox::remove(const OutboxMail& mail, QString* error) {
    const FileSaver::Result r = saver_.remove(pathOf(mail.id));
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool Outbox::moveToFailed(const OutboxMail& mail, QString* error) {
    if (!ensureFolder(failedFolder(), error))
        return false;
    const FileSaver::Result r = saver_.save(QDir(failedFolder()).filePath(mail.id + kSuffix), mail.toJson());
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    return remove(mail, error);
}
