/*
 * Works out a wave file's playing time from its chunks, and plays sounds in turn on a worker
 * thread. playWaveFile files the callback under a ticket and posts the playing to onThread_; the
 * worker posts the outcome back through replies_, and report runs the callback. The waiting_ map
 * has no lock, so playWaveFile must be called on the constructing thread, where report runs too.
 */
#include "platform/Sound.h"

#include "platform/SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>


std::optional<std::chrono::milliseconds> waveDuration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    // Skips bytes of the file; a chunk of odd size is followed by one pad byte.
    const auto skip = [&file](qint64 bytes) { return bytes == 0 || file.skip(bytes) == bytes; };
    quint32 byteRate = 0;
    while (true) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return std::nullopt;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        if (id == "fmt ") {
            const QByteArray format = file.read(16);
            if (format.size() < 16)
                return std::nullopt;
            byteRate = qFromLittleEndian<quint32>(format.constData() + 8);
            // The 16 bytes already read are taken off and an odd size gains its pad byte: a size
            // of 18 skips 2 more bytes, and so does 17.
            if (size < 16 || !skip(static_cast<qint64>(size) - 16 + (size & 1)))
                return std::nullopt;
        } else if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            // Widened to 64 bits because size * 1000 can overflow 32. For example, 88200 bytes at
            // 44100 bytes a second give 2000 ms.
            return std::chrono::milliseconds(static_cast<quint64>(size) * 1000 / byteRate);
        } else if (!skip(static_cast<qint64>(size) + (size & 1))) {
            return std::nullopt;
        }
    }
}

SystemSound::SystemSound() : player_(makeSoundPlayer()), onThread_(new QObject) {
    thread_.setObjectName(QStringLiteral("sound"));
    onThread_->moveToThread(&thread_);
}

SystemSound::~SystemSound() {
    // Cancelling comes first: the worker may be blocked inside playToEnd, and quit() takes effect
    // only once its event loop has control again.
    player_->cancel();
    thread_.quit();
    thread_.wait();
    // Deleted only after wait(), when no posted call can still be running on it.
    delete onThread_;
}

void SystemSound::playWaveFile(const QString& fileName, QObject* context, Ended ended) {
    const quint64 ticket = nextTicket_++;
    waiting_.emplace(ticket, Waiting{context, std::move(ended)});
    if (!thread_.isRunning()) // started at the first sound: a program that never sounds has no thread for it
        thread_.start();
    // One sound after the other on the sound's thread, each waited for there to its end.
    QMetaObject::invokeMethod(
        onThread_,
        [this, ticket, fileName] {
            const Outcome outcome = player_->playToEnd(fileName);
            QMetaObject::invokeMethod(
                &replies_, [this, ticket, outcome] { report(ticket, outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SystemSound::report(quint64 ticket, Outcome outcome) {
    const auto it = waiting_.find(ticket);
    if (it == waiting_.end())
        return;
    // Taken out of the map before the callback runs, so a callback that asks for another sound
    // finds this ticket already settled.
    Waiting waiting = std::move(it->second);
    waiting_.erase(it);
    if (waiting.context && waiting.ended)
        waiting.ended(outcome);
}
