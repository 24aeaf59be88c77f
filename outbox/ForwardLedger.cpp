#include "outbox/ForwardLedger.h"

#include "platform/DataFile.h"
#include "platform/FileSaver.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {
constexpr int kFormat = 1;

QByteArray bytesOf(const QList<CardMessageKey>& keys) {
    QJsonArray messages;
    for (const CardMessageKey& k : keys)
        messages.append(k.text());
    const QJsonObject o{{QStringLiteral("format"), kFormat},
                        {QStringLiteral("count"), static_cast<int>(messages.size())},
                        {QStringLiteral("messages"), messages}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
} // namespace

ForwardLedger::ForwardLedger(QString path) : ForwardLedger(std::move(path), FileSaver::system()) {
}

ForwardLedger::ForwardLedger(QString path, FileSaver& saver) : path_(std::move(path)), saver_(saver) {
}

ForwardLedger::~ForwardLedger() {
    // A change that waited for the write in flight is posted now: what was asked is written.
    if (queued_ && writer_ != nullptr) {
        queued_ = false;
        ++inFlight_;
        post();
    }
    alive_.reset();
    // What was posted is written before the ledger goes (its reports are dropped).
    if (inFlight_ > 0 && writer_ != nullptr)
        writer_->drain();
}

void ForwardLedger::writeOn(FileWriter& writer, std::function<void(bool ok, const QString& error)> written) {
    writer_ = &writer;
    report_ = std::move(written);
    writerSide_ = std::make_shared<WriterSide>(WriterSide{diskBytes_});
}

bool ForwardLedger::upToDate() const {
    if (inFlight_ > 0)
        return keys_ == posted_;
    return diskWhole_ && keys_ == diskKeys_;
}

std::optional<QList<CardMessageKey>> ForwardLedger::parse(const QByteArray& bytes) {
    // The file is one JSON object with its own count, so a file cut short never reads as a shorter
    // list of messages (which would make the ones left out look new).
    if (bytes.size() > kMaxFileBytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject o = doc.object();
    const QJsonArray messages = o.value(QStringLiteral("messages")).toArray();
    if (!doc.isObject() || o.value(QStringLiteral("format")).toInt() != kFormat ||
        o.value(QStringLiteral("count")).toInt(-1) != messages.size() || messages.size() > kRemembered)
        return std::nullopt;
    QList<CardMessageKey> keys;
    keys.reserve(messages.size());
    for (const QJsonValue& v : messages) {
        const CardMessageKey key = CardMessageKey::fromText(v.toString());
        if (!key.isValid())
            return std::nullopt;
        keys.append(key);
    }
    return keys;
}

ForwardLedger::Read ForwardLedger::readFile(const QString& path, QList<CardMessageKey>& keys, QByteArray& bytes) {
    const DataFileRead file = readDataFile(path, kMaxFileBytes);
    if (file.missing())
        return Read::Missing;
    if (!file.ok()) {
        damage_ += (damage_.isEmpty() ? QString() : QStringLiteral("; ")) + unreadableText(path, file.outcome, kMaxFileBytes);
        const regularfile::Kind kind = kindOfPath(path);
        if (kind == regularfile::Kind::Link || kind == regularfile::Kind::Other) {
            // Neither read nor written through: moved aside, so the ledger can be written again.
            QString aside = path + kDamagedSuffix;
            for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
                aside = path + kDamagedSuffix + QString::number(n);
            saver_.move(path, aside);
        }
        return Read::Damaged;
    }
    std::optional<QList<CardMessageKey>> parsed = parse(file.bytes);
    if (!parsed) {
        damage_ += (damage_.isEmpty() ? QString() : QStringLiteral("; ")) + path + QStringLiteral(": damaged");
        return Read::Damaged;
    }
    keys = std::move(*parsed);
    bytes = file.bytes;
    return Read::Read;
}

ForwardLedger::Status ForwardLedger::load() {
    setKeys({});
    setDiskKeys({});
    diskBytes_.clear();
    diskWhole_ = false;
    pending_ = false;
    damage_.clear();
    QList<CardMessageKey> keys;
    QByteArray bytes;
    const Read main = readFile(path_, keys, bytes);
    if (main == Read::Read) {
        setKeys(keys);
        setDiskKeys(keys);
        diskBytes_ = bytes;
        diskWhole_ = true;
        return Status::Read;
    }
    const Read previous = readFile(previousPath(), keys, bytes);
    if (previous == Read::Read) {
        // The generation before the last: what it lacks of the last is taken for new.
        setKeys(keys);
        diskBytes_ = bytes;
        return Status::FellBack;
    }
    if (main == Read::Missing && previous == Read::Missing)
        return Status::Missing;
    return Status::Damaged;
}

void ForwardLedger::setKeys(QList<CardMessageKey> keys) {
    keys_ = std::move(keys);
    known_ = QSet<CardMessageKey>(keys_.begin(), keys_.end());
}

void ForwardLedger::setDiskKeys(QList<CardMessageKey> keys) {
    diskKeys_ = std::move(keys);
    onDisk_ = QSet<CardMessageKey>(diskKeys_.begin(), diskKeys_.end());
}

bool ForwardLedger::knows(const CardMessageKey& key) const {
    return known_.contains(key);
}

bool ForwardLedger::recordedOnDisk(const CardMessageKey& key) const {
    return onDisk_.contains(key);
}

bool ForwardLedger::record(const QList<CardMessageKey>& examined, QString* error) {
    // The messages examined now, then those seen before that this reading lacks, so that a message
    // left out of one reading (a file read while the card rewrote it) is not new when it shows again.
    QList<CardMessageKey> next = examined;
    const QSet<CardMessageKey> now(examined.begin(), examined.end());
    for (const CardMessageKey& k : std::as_const(keys_)) {
        if (next.size() >= kRemembered)
            break;
        if (!now.contains(k))
            next.append(k);
    }
    if (next.size() > kRemembered)
        next.resize(kRemembered);
    setKeys(std::move(next));
    if (upToDate())
        return true;
    return write(error);
}

bool ForwardLedger::add(const CardMessageKey& key, QString* error) {
    if (!known_.contains(key)) {
        keys_.prepend(key);
        known_.insert(key);
        while (keys_.size() > kRemembered)
            known_.remove(keys_.takeLast());
    }
    return writeAgain(error);
}

bool ForwardLedger::writeAgain(QString* error) {
    if (upToDate())
        return true;
    return write(error);
}

bool ForwardLedger::write(QString* error) {
    if (writer_ != nullptr) {
        // The changes made while a write is in flight wait for it and go in one write: a burst of
        // pages (a thousand entries reaching the disk one after the other) is not a thousand pairs of
        // flushed saves.
        if (inFlight_ > 0) {
            queued_ = true;
            return true;
        }
        ++inFlight_;
        post();
        return true;
    }
    const QByteArray bytes = bytesOf(keys_);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // The generation on disk first becomes the previous one, so that a file damaged later still has
    // a whole one beside it.
    if (!diskBytes_.isEmpty()) {
        const FileSaver::Result previous = saver_.save(previousPath(), diskBytes_);
        if (!previous.ok) {
            pending_ = true;
            if (error)
                *error = previous.error;
            return false;
        }
    }
    const FileSaver::Result r = saver_.save(path_, bytes);
    if (!r.ok) {
        pending_ = true;
        if (error)
            *error = r.error;
        return false;
    }
    pending_ = false;
    setDiskKeys(keys_);
    diskBytes_ = bytes;
    diskWhole_ = true;
    return true;
}

// Each write is one job; the writer runs them in order, each making the file before it the previous
// generation, so the file and its previous generation stay in step.
void ForwardLedger::post() {
    posted_ = keys_;
    FileSaver& saver = saver_;
    writer_->post(alive_, [this, &saver, side = writerSide_, keys = keys_, path = path_,
                           previousPath = previousPath()]() -> FileWriter::Report {
        const QByteArray bytes = bytesOf(keys);
        // The look-up set of what the file will hold is made here too, not on the window thread
        // when the report arrives (about a thousand keys hashed at every change).
        QSet<CardMessageKey> set(keys.begin(), keys.end());
        QDir().mkpath(QFileInfo(path).absolutePath());
        FileSaver::Result r{true, {}};
        if (!side->diskBytes.isEmpty())
            r = saver.save(previousPath, side->diskBytes);
        if (r.ok)
            r = saver.save(path, bytes);
        if (r.ok)
            side->diskBytes = bytes;
        return [this, r, keys, set = std::move(set), bytes]() mutable { written(r.ok, r.error, keys, std::move(set), bytes); };
    });
}

void ForwardLedger::written(bool ok, const QString& error, const QList<CardMessageKey>& keys,
                            QSet<CardMessageKey> set, const QByteArray& bytes) {
    --inFlight_;
    if (ok) {
        pending_ = false;
        diskKeys_ = keys;
        onDisk_ = std::move(set);
        diskBytes_ = bytes;
        diskWhole_ = true;
    } else {
        // The owner tries again on its schedule (writeAgain()).
        pending_ = true;
    }
    // What changed meanwhile goes now; after a failure the owner tries again on its schedule.
    if (std::exchange(queued_, false) && ok && !upToDate()) {
        ++inFlight_;
        post();
    }
    if (report_)
        report_(ok, error);
}
