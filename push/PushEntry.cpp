#include "push/PushEntry.h"

#include "platform/FileSaver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kFormat = 1;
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

PushOutbox::PushOutbox(QString folder) : folder_(std::move(folder), kSuffix, FileSaver::system()) {
}

PushOutbox::Loaded PushOutbox::load() {
    Loaded loaded;
    for (const QString& name : folder_.entries()) {
        const DataFileRead file = folder_.read(name, kMaxEntrySize);
        std::optional<PushEntry> entry;
        if (file.ok())
            entry = PushEntry::fromJson(file.bytes);
        if (entry && entry->id + kSuffix == name) {
            loaded.entries.append(std::move(*entry));
            continue;
        }
        // Kept for a person to look at, never sent: what it would send is not known for sure.
        loaded.damaged.append(name);
        folder_.moveAside(name);
    }
    return loaded;
}

QList<QPair<QString, CardMessageKey>> PushOutbox::failedDeliveries() const {
    QList<QPair<QString, CardMessageKey>> list;
    for (const QString& name : folder_.failedEntries()) {
        const DataFileRead file = folder_.readFailed(name, kMaxEntrySize);
        if (!file.ok())
            continue;
        if (const std::optional<PushEntry> e = PushEntry::fromJson(file.bytes))
            list.append({e->rule, e->page.key});
    }
    return list;
}
