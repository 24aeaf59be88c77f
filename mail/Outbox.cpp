#include "mail/Outbox.h"

#include "text/AtomicSaver.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

constexpr int kIdDigits = 12;

qint64 idNumber(const QString& fileName) {
    bool ok = false;
    const qint64 n = QStringView(fileName).left(kIdDigits).toLongLong(&ok);
    return ok ? n : 0;
}

QStringList mailFiles(const QString& folder) {
    // Picked by hand: a name filter is a regular expression, which would be compiled at every start.
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return !name.endsWith(Outbox::kSuffix); });
    return names;
}

} // namespace

Outbox::Outbox(QString folder) : folder_(std::move(folder)) {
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

Outbox::Loaded Outbox::load() {
    Loaded loaded;
    for (const QString& name : mailFiles(folder_)) {
        lastId_ = std::max(lastId_, idNumber(name));
        QFile file(QDir(folder_).filePath(name));
        std::optional<OutboxMail> mail;
        if (file.open(QIODevice::ReadOnly))
            mail = OutboxMail::fromJson(file.readAll());
        file.close();
        if (mail && mail->id + kSuffix == name) {
            loaded.mails.append(std::move(*mail));
            continue;
        }
        // Kept for a person to look at, never sent: what it would send is not known for sure.
        loaded.damaged.append(name);
        if (ensureFolder(failedFolder(), nullptr))
            QFile::rename(file.fileName(), QDir(failedFolder()).filePath(name + QStringLiteral(".damaged")));
    }
    for (const QString& name : QDir(failedFolder()).entryList(QDir::Files))
        lastId_ = std::max(lastId_, idNumber(name));
    return loaded;
}

QList<CardMessageKey> Outbox::failedMessages() const {
    QList<CardMessageKey> keys;
    for (const QString& name : mailFiles(failedFolder())) {
        QFile file(QDir(failedFolder()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (const std::optional<OutboxMail> mail = OutboxMail::fromJson(file.readAll()))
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
    const atomicsaver::SaveResult r = atomicsaver::saveBytes(pathOf(mail.id), mail.toJson());
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool Outbox::remove(const OutboxMail& mail) {
    return QFile::remove(pathOf(mail.id)) || !QFile::exists(pathOf(mail.id));
}

bool Outbox::moveToFailed(const OutboxMail& mail, QString* error) {
    if (!ensureFolder(failedFolder(), error))
        return false;
    const atomicsaver::SaveResult r =
        atomicsaver::saveBytes(QDir(failedFolder()).filePath(mail.id + kSuffix), mail.toJson());
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    remove(mail);
    return true;
}
