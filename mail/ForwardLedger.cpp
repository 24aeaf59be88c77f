#include "mail/ForwardLedger.h"

#include "text/AtomicSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kFormat = 1;
}

ForwardLedger::ForwardLedger(QString path) : path_(std::move(path)) {
}

ForwardLedger::Status ForwardLedger::load() {
    keys_.clear();
    written_ = false;
    QFile file(path_);
    if (!file.exists())
        return Status::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Status::Damaged;
    // The file is one JSON object with its own count, so a file cut short never reads as a shorter
    // list of messages (which would make the ones left out look new).
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonObject o = doc.object();
    const QJsonArray messages = o.value(QStringLiteral("messages")).toArray();
    if (!doc.isObject() || o.value(QStringLiteral("format")).toInt() != kFormat ||
        o.value(QStringLiteral("count")).toInt(-1) != messages.size())
        return Status::Damaged;
    for (const QJsonValue& v : messages) {
        const CardMessageKey key = CardMessageKey::fromText(v.toString());
        if (!key.isValid()) {
            keys_.clear();
            return Status::Damaged;
        }
        keys_.append(key);
    }
    written_ = true;
    return Status::Read;
}

bool ForwardLedger::knows(const CardMessageKey& key) const {
    return keys_.contains(key);
}

bool ForwardLedger::record(const QList<CardMessageKey>& examined, QString* error) {
    // The messages examined now, then those seen before that this reading lacks, so that a message
    // left out of one reading (a file read while the card rewrote it) is not new when it shows again.
    QList<CardMessageKey> next = examined;
    for (const CardMessageKey& k : std::as_const(keys_)) {
        if (next.size() >= kRemembered)
            break;
        if (!examined.contains(k))
            next.append(k);
    }
    if (written_ && next == keys_)
        return true;
    keys_ = std::move(next);
    QJsonArray messages;
    for (const CardMessageKey& k : keys_)
        messages.append(k.text());
    const QJsonObject o{{QStringLiteral("format"), kFormat},
                        {QStringLiteral("count"), static_cast<int>(messages.size())},
                        {QStringLiteral("messages"), messages}};
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const atomicsaver::SaveResult r =
        atomicsaver::saveBytes(path_, QJsonDocument(o).toJson(QJsonDocument::Compact));
    written_ = r.ok;
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}
