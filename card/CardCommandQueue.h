#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <map>
#include <vector>

class CardConnection;
class CardWorker;

// The card's command sequences, carried out on a thread of their own, one at a time and in the
// order they were asked for; the card's pauses are slept there, never on the window thread. The
// window thread asks and goes on; what it needs back (a reading of MESSAGE.DAT, the end of a
// deletion) reaches it through a queued signal, in the order asked. A reading asked for after a
// command therefore sees the card as that command left it.
//
// The connection is the worker's from construction to finish(): start-up opens the driver and
// allocates the buffers before the first request, shutdown releases them after finish().
class CardCommandQueue final : public QObject {
    Q_OBJECT
public:
    explicit CardCommandQueue(CardConnection& card, QObject* parent = nullptr);
    ~CardCommandQueue() override;
    CardCommandQueue(const CardCommandQueue&) = delete;
    CardCommandQueue& operator=(const CardCommandQueue&) = delete;

    using Done = std::function<void()>;
    using ReadingDone = std::function<void(QByteArrayView file)>;

    // Mark read, protect, unprotect: the attribute command with its flags, long pause; the refresh,
    // long pause.
    void setAttributes(qint32 number, quint8 protectFlag, quint8 readFlag, Done done = {});
    // Deletion: the delete command, long pause; the refresh, long pause; another 300 ms and a second
    // copy of the reply.
    void deleteMessage(qint32 number, Done done = {});
    // The new-message check's own refresh, long pause.
    void refreshFile(Done done = {});
    // A reading of the card's file: the refresh with the short pause, then at most maxBytes of the
    // file at `path`. `done` gets the bytes (none when the file cannot be read).
    void readFile(const QString& path, qint64 maxBytes, ReadingDone done);

    // While held, what is asked for waits, in order, and goes to the card at release() (at the
    // latest at finish()). Start-up holds the card's first commands until the window has painted.
    void hold();
    void release();
    bool holding() const { return holding_; }

    // Sequences sent to the card's thread whose end has not reached the window thread yet (held
    // ones count from their release).
    int pending() const { return pending_; }

    // Shutdown: the command sequences already asked for are carried out to their end (a sequence is
    // never cut between its commands), readings not yet begun are passed over, and the call returns
    // when the thread has stopped; no result is reported any more. Requests after it are ignored.
    void finish();

signals:
    // A sequence's end has been reported (after its `done` ran).
    void sequenceEnded();

protected:
    bool event(QEvent* event) override;

private:
    quint64 ask(ReadingDone done);
    // A command sequence's ticket: it hands back no bytes.
    quint64 askCommand(Done done);
    void post(std::function<void()> job);
    void onFinished(quint64 ticket, const QByteArray& file, qint64 size);

    QThread thread_;
    CardWorker* worker_ = nullptr;
    std::map<quint64, ReadingDone> waiting_;
    quint64 nextTicket_ = 1;
    int pending_ = 0;
    bool finished_ = false;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
};
