#include "card/CardWorker.h"

#include "card/CardConnection.h"

#include <QEvent>
#include <QFile>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

bool CardWorker::event(QEvent* event) {
    // Every call queued to the worker is a job of the window thread.
    if (QueueHandoff::isQueuedCall(event))
        handoff.jobDelivered();
    return QObject::event(event);
}

void CardWorker::setAttributes(quint64 ticket, qint32 number, quint8 protectFlag, quint8 readFlag) {
    card_.SendPagerCommand(CardConnection::SetAttributesCommand, CardConnection::SetAttributesSubCode, number,
                           CardConnection::Pause::Long, protectFlag, readFlag);
    card_.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                           CardConnection::Pause::Long);
    report(ticket, {}, 0);
}

void CardWorker::deleteMessage(quint64 ticket, qint32 number) {
    card_.SendPagerCommand(CardConnection::DeleteCommand, CardConnection::DeleteSubCode, number,
                           CardConnection::Pause::Long);
    card_.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                           CardConnection::Pause::Long);
    card_.pauseAndCopyReply();
    report(ticket, {}, 0);
}

void CardWorker::refreshFile(quint64 ticket) {
    if (!closing_)
        card_.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                               CardConnection::Pause::Long);
    report(ticket, {}, 0);
}

void CardWorker::readFile(quint64 ticket, const QString& path, qint64 maxBytes) {
    if (closing_) {
        report(ticket, {}, 0);
        return;
    }
    card_.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                           CardConnection::Pause::Short);
    if (buffer_.size() != maxBytes)
        buffer_.resize(maxBytes);
    char* bytes = buffer_.data();
    handoff.cardReuses();
    const qint64 size = std::max<qint64>(readInto(path, bytes, maxBytes), 0);
    // The window thread lets go of the bytes once it has parsed them, so the next reading finds the
    // buffer unshared and reads into it again.
    report(ticket, buffer_, size);
}

qint64 CardWorker::readInto(const QString& path, char* bytes, qint64 maxBytes) {
#ifdef _WIN32
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.read(bytes, maxBytes);
#else
    // The system's own calls: opening and reading through a QFile costs some 3 us more, a tenth of
    // what the parse of a full card takes.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    qint64 total = 0;
    while (total < maxBytes) {
        const ssize_t n = ::read(fd, bytes + total, static_cast<size_t>(maxBytes - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            total = -1;
            break;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    return total;
#endif
}

void CardWorker::report(quint64 ticket, const QByteArray& file, qint64 size) {
    emit finished(ticket, file, size);
    handoff.resultPosted();
}
