#include "push/PushEntry.h"

#include "text/AtomicSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kFormat = 1;
constexpr int kIdDigits = 12;

qint64 idNumber(const QString& fileName) {
    bool ok = false;
    const qint64 n = QStringView(fileName).left(kIdDigits).toLongLong(&ok);
    return ok ? n : 0;
}

QStringList entryFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return !name.endsWith(PushOutbox::kSuffix); });
    return names;
}

std::optional<QByteArray> readEntryFile(const QString& path) {
    // Only regular files, never through a link, up to the bound.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > PushOutbox::kMaxEntrySize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(PushOutbox::kMaxEntrySize);
}

} // namespace

QByteArray PushEntry::toJson() const {
    QJsonArray history;
    for (const Attempt& a : attempts)
        history.append(QJsonObject{{QStringLiteral("at"), a.at.toString(Qt::ISODateWithMs)},
                                   {QStringLiteral("result"), a.result}});
    QJsonObject o{{QStringLiteral("format"), kFormat},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("rule"), rule},
                  {QStringLiteral("created"), created.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("page"), page.toJson()},
                  {QStringLiteral("attempts"), history},
                  {QStringLiteral("nextAttempt"), nextAttempt.toString(Qt::ISODateWithMs)}};
    if (handedOverAt.isValid())
        o.insert(QStringLiteral("handedOverAt"), handedOverAt.toString(Qt::ISODateWithMs));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<PushEntry> PushEntry::fromJson(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.value(u"format").toInt() != kFormat)
        return std::nullopt;
    PushEntry e;
    e.id = o.value(u"id").toString();
    e.rule = o.value(u"rule").toString();
    e.created = QDateTime::fromString(o.value(u"created").toString(), Qt::ISODateWithMs);
    e.nextAttempt = QDateTime::fromString(o.value(u"nextAttempt").toString(), Qt::ISODateWithMs);
    if (o.contains(u"handedOverAt"))
        e.handedOverAt = QDateTime::fromString(o.value(u"handedOverAt").toString(), Qt::ISODateWithMs);
    const std::optional<PageFields> page = PageFields::fromJson(o.value(u"page").toObject());
    if (e.id.isEmpty() || e.rule.isEmpty() || !e.created.isValid() || !e.nextAttempt.isValid() || !page)
        return std::nullopt;
    e.page = *page;
    for (const QJsonValue& v : o.value(u"attempts").toArray()) {
        const QJsonObject a = v.toObject();
        e.attempts.append({QDateTime::fromString(a.value(u"at").toString(), Qt::ISODateWithMs),
                           a.value(u"result").toString()});
    }
    return e;
}

PushOutbox::PushOutbox(QString folder) : folder_(std::move(folder)) {
}

QString PushOutbox::failedFolder() const {
    return QDir(folder_).filePath(kFailedFolder);
}

QString PushOutbox::pathOf(const QString& id) const {
    return QDir(folder_).filePath(id + kSuffix);
}

PushOutbox::Loaded PushOutbox::load() {
    Loaded loaded;
    for (const QString& name : entryFiles(folder_)) {
        lastId_ = std::max(lastId_, idNumber(name));
        const QString path = QDir(folder_).filePath(name);
        std::optional<PushEntry> entry;
        if (const std::optional<QByteArray> bytes = readEntryFile(path))
            entry = PushEntry::fromJson(*bytes);
        if (entry && entry->id + kSuffix == name) {
            loaded.entries.append(std::move(*entry));
            continue;
        }
        // Kept for a person to look at, never sent: what it would send is not known for sure.
        loaded.damaged.append(name);
        if (QDir().mkpath(failedFolder()))
            QFile::rename(path, QDir(failedFolder()).filePath(name + QStringLiteral(".damaged")));
    }
    for (const QString& name : QDir(failedFolder()).entryList(QDir::Files))
        lastId_ = std::max(lastId_, idNumber(name));
    return loaded;
}

QList<QPair<QString, CardMessageKey>> PushOutbox::failedDeliveries() const {
    QList<QPair<QString, CardMessageKey>> list;
    for (const QString& name : entryFiles(failedFolder()))
        if (const std::optional<QByteArray> bytes = readEntryFile(QDir(failedFolder()).filePath(name)))
            if (const std::optional<PushEntry> e = PushEntry::fromJson(*bytes))
                list.append({e->rule, e->page.key});
    return list;
}

QString PushOutbox::nextId() {
    return QStringLiteral("%1").arg(++lastId_, kIdDigits, 10, QLatin1Char('0'));
}

bool PushOutbox::save(const PushEntry& entry, QString* error) {
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder_);
        return false;
    }
    const atomicsaver::SaveResult r = atomicsaver::saveBytes(pathOf(entry.id), entry.toJson());
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool PushOutbox::remove(const PushEntry& entry) {
    return QFile::remove(pathOf(entry.id)) || !QFile::exists(pathOf(entry.id));
}

bool PushOutbox::moveToFailed(const PushEntry& entry, QString* error) {
    if (!QDir().mkpath(failedFolder())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(failedFolder());
        return false;
    }
    const atomicsaver::SaveResult r =
        atomicsaver::saveBytes(QDir(failedFolder()).filePath(entry.id + kSuffix), entry.toJson());
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    remove(entry);
    return true;
}
