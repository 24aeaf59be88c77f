#pragma once

#include "card/QueueHandoff.h"
#include "platform/DataFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>

class CardConnection;

// The card connection's own thread: it carries out one command sequence after the other, in the
// order they were posted, and sleeps the card's pauses. Each sequence ends with `finished`, which
// reaches the window thread as a queued signal.
class CardWorker final : public QObject {
    Q_OBJECT
public:
    explicit CardWorker(CardConnection& card) : card_(card) {}

    // The sequences; `ticket` names the request in `finished`.
    void setAttributes(quint64 ticket, qint32 number, quint8 protectFlag, quint8 readFlag);
    void deleteMessage(quint64 ticket, qint32 number);
    void refreshFile(quint64 ticket);
    // The refresh with the short pause, then at most maxBytes of the file with one read into a
    // buffer that is kept from one reading to the next. Skipped once the program is closing.
    void readFile(quint64 ticket, const QString& path, qint64 maxBytes);
    // At most maxBytes of the file at `path` into `bytes`: how many were read, or -1 when the file
    // could not be opened or read, or is not a regular file (`outcome` says which).
    static qint64 readInto(const QString& path, char* bytes, qint64 maxBytes,
                           regularfile::Outcome* outcome = nullptr);

    // From shutdown on, readings not yet begun are passed over: nobody is left to show them.
    void close() { closing_ = true; }

    // The hand-over of jobs and results between the two threads, as ThreadSanitizer is told of it.
    QueueHandoff handoff;

signals:
    // A sequence has ended; a reading hands over the first `size` bytes of `file` (none when the
    // file could not be read).
    void finished(quint64 ticket, const QByteArray& file, qint64 size);

protected:
    bool event(QEvent* event) override;

private:
    void report(quint64 ticket, const QByteArray& file, qint64 size);

    CardConnection& card_;
    QByteArray buffer_;
    UnreadableFileNote unreadable_; // a MESSAGE.DAT that is not read is named once on stderr
    std::atomic<bool> closing_{false};
};
