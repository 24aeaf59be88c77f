#include "card/CardWorker.h"

#include "card/CardConnection.h"

#include <QEvent>
#include <QFile>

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
    qint64 size = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (buffer_.size() != maxBytes)
            buffer_.resize(maxBytes);
        char* bytes = buffer_.data();
        handoff.cardReuses();
        size = std::max<qint64>(file.read(bytes, maxBytes), 0);
    }
    // The window thread lets go of the bytes once it has parsed them, so the next reading finds the
    // buffer unshared and reads into it again.
    report(ticket, buffer_, size);
}

void CardWorker::report(quint64 ticket, const QByteArray& file, qint64 size) {
    emit finished(ticket, file, size);
    handoff.resultPosted();
}
