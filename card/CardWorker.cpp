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
    if (buffer_.size() != maxBytes)
        buffer_.resize(maxBytes);
    char* bytes = buffer_.data();
    handoff.cardReuses();
    regularfile::Outcome outcome;
    const qint64 size = std::max<qint64>(readInto(path, bytes, maxBytes, &outcome), 0);
    unreadable_.note(path, outcome, maxBytes);
    // The window thread lets go of the bytes once it has parsed them, so the next reading finds the
    // buffer unshared and reads into it again.
    report(ticket, buffer_, size);
}

qint64 CardWorker::readInto(const QString& path, char* bytes, qint64 maxBytes, regularfile::Outcome* outcome) {
    // The system's own calls: opening and reading through a QFile costs some 3 us more, a tenth of
    // what the parse of a full card takes. Only a regular file is read (a link to one is followed:
    // the card's volume may be linked), opened without waiting, so a FIFO or a device never holds
    // the card's thread; a file larger than the card can hold is read no further than that.
    const regularfile::Outcome o = regularfile::readInto(QFile::encodeName(path).constData(), bytes,
                                                         static_cast<std::size_t>(std::max<qint64>(maxBytes, 0)),
                                                         regularfile::Links::Follow);
    if (outcome)
        *outcome = o;
    return o.ok() ? static_cast<qint64>(o.size) : -1;
}

void CardWorker::report(quint64 ticket, const QByteArray& file, qint64 size) {
    emit finished(ticket, file, size);
    handoff.resultPosted();
}
