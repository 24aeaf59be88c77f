#pragma once

#include "mail/MailSocket.h"
#include "mail/SmtpDialogue.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class Notices;

// One mail delivery over its own socket on the window thread: the socket's notifications drive the
// dialogue, and nothing waits or blocks. A failure box is shown without waiting for its answer, and
// the session ends (ended()) as soon as the connection is closed, so the next mail goes out while
// the box is still on screen. The socket comes from the mail socket module (openMailSocket()), or is
// given by the caller.
class MailSession final : public QObject {
    Q_OBJECT
public:
    // How long a closing connection may take to hand over what is left to send before it is cut.
    static constexpr std::chrono::milliseconds kClosingLimit = std::chrono::seconds(10);

    MailSession(QString server, quint16 port, SmtpDialogue dialogue, Notices& notices,
                QObject* parent = nullptr);
    MailSession(QString server, quint16 port, SmtpDialogue dialogue, Notices& notices,
                std::unique_ptr<MailSocket> socket, QObject* parent = nullptr);
    ~MailSession() override;

    // Asks for the connection and returns at once.
    void StartMailSession();

    const SmtpDialogue& dialogue() const { return dialogue_; }

    // Whether a failure shows its box (the first failure of a mail does, its retries do not).
    void setReportsFailure(bool reports) { reportsFailure_ = reports; }

    // The message messageWanted() asked for, or nothing when it must not go out now.
    void giveMessage(std::optional<QByteArray> message);

signals:
    // The server has accepted DATA and the dialogue (built without a message source) waits for
    // giveMessage().
    void messageWanted();
    void ended();

private:
    void ResolveHost(const QString& server);
    void SendCommand(const QByteArray& line);
    void SendMailBuffer(const QByteArray& mailBuffer);
    void send(const QByteArray& bytes);
    void CloseMailSession(SmtpDialogue::Ending how);

    // Runs one step of the dialogue and carries out what it answers.
    template <typename Step> void step(Step&& dialogueStep);
    void apply(const SmtpDialogue::Actions& actions, bool newState);
    void onReadyRead();
    void onError();
    void onClosed();
    void onEncrypted();
    void finishIfDone();

    QString server_;
    quint16 port_;
    SmtpDialogue dialogue_;
    Notices& notices_;
    std::unique_ptr<MailSocket> socket_; // none when the module could not be loaded
    QTimer stateTimer_;
    QTimer closingTimer_;
    int stepDepth_ = 0; // steps under way
    bool reportsFailure_ = true;
    bool closing_ = false;
    bool closed_ = false;
    bool endedSent_ = false;
};
