#include "mail/MailSession.h"

#include "mail/MailSocketModule.h"
#include "platform/Notices.h"

MailSession::MailSession(QString server, quint16 port, SmtpDialogue dialogue, Notices& notices,
                         QObject* parent)
    : MailSession(std::move(server), port, std::move(dialogue), notices, openMailSocket(), parent) {}

MailSession::MailSession(QString server, quint16 port, SmtpDialogue dialogue, Notices& notices,
                         std::unique_ptr<MailSocket> socket, QObject* parent)
    : QObject(parent), server_(std::move(server)), port_(port), dialogue_(std::move(dialogue)),
      notices_(notices), socket_(std::move(socket)) {
    stateTimer_.setSingleShot(true);
    closingTimer_.setSingleShot(true);
    connect(&stateTimer_, &QTimer::timeout, this, [this] { step([this] { return dialogue_.timedOut(); }); });
    connect(&closingTimer_, &QTimer::timeout, this, [this] {
        socket_->abort();
        onClosed();
    });
    if (!socket_)
        return;
    // The server's certificate is checked against the system's store and the server's name; nothing
    // turns the check off.
    socket_->setPeerVerifyName(server_.trimmed());
    MailSocket::Events events;
    events.connected = [this] {
        if (dialogue_.security() == SmtpDialogue::Security::Tls)
            socket_->startClientEncryption(); // TLS from the first byte: the greeting comes encrypted
        else
            step([this] { return dialogue_.connected(); });
    };
    events.encrypted = [this] { onEncrypted(); };
    events.readyRead = [this] { onReadyRead(); };
    events.failed = [this] { onError(); };
    events.disconnected = [this] { onClosed(); };
    // A name that cannot be resolved is a connection that failed.
    events.notFound = [this] {
        if (!closing_)
            step([this] { return dialogue_.connectionLost(); });
    };
    socket_->setEvents(std::move(events));
}

MailSession::~MailSession() {
    // A session cut short by the program's end gives up its connection at once.
    if (socket_) {
        socket_->setEvents({});
        socket_->abort();
    }
}

void MailSession::StartMailSession() {
    stateTimer_.start(dialogue_.limit());
    if (!socket_) {
        // Without the socket module no socket can be made: the mail fails as when the system gives none.
        QMetaObject::invokeMethod(
            this, [this] { step([this] { return dialogue_.socketNotCreated(); }); }, Qt::QueuedConnection);
        return;
    }
    ResolveHost(server_.trimmed());
}

// A dotted address is used as it is; a name is looked up without blocking, and the first IPv4
// address found is taken (the first address of any kind when it has none).
void MailSession::ResolveHost(const QString& server) {
    socket_->connectToServer(server, port_);
}

void MailSession::onEncrypted() {
    if (closing_)
        return;
    if (dialogue_.state() == SmtpDialogue::State::Connecting)
        step([this] { return dialogue_.connected(); });
    else
        step([this] { return dialogue_.encrypted(); });
}

void MailSession::SendCommand(const QByteArray& line) {
    send(line);
}

void MailSession::SendMailBuffer(const QByteArray& mailBuffer) {
    send(mailBuffer);
}

// The socket takes the bytes at once and hands them to the system as it can; a failure to send
// them is reported later as a socket error while bytes are still waiting (see onError).
void MailSession::send(const QByteArray& bytes) {
    if (!socket_ || !socket_->isConnected())
        return;
    if (!socket_->write(bytes)) {
        const int code = socket_->errorCode();
        QMetaObject::invokeMethod(
            this, [this, code] { step([this, code] { return dialogue_.sendFailed(code); }); },
            Qt::QueuedConnection);
    }
}

// Close: what was sent (QUIT) goes out first; a connection that cannot hand it over within
// kClosingLimit is cut. Abort: the connection is lost or not made, and is dropped at once.
void MailSession::CloseMailSession(SmtpDialogue::Ending how) {
    if (closing_)
        return;
    closing_ = true;
    stateTimer_.stop();
    if (!socket_) {
        closed_ = true;
        return;
    }
    if (how == SmtpDialogue::Ending::Close && socket_->isConnected()) {
        closingTimer_.start(kClosingLimit);
        socket_->disconnectFromHost();
        if (socket_->isUnconnected())
            closed_ = true;
        return;
    }
    socket_->abort(); // also ends a connection attempt or a look-up in progress
    closed_ = true;
}

template <typename Step> void MailSession::step(Step&& dialogueStep) {
    ++stepDepth_;
    const SmtpDialogue::State before = dialogue_.state();
    const SmtpDialogue::Actions actions = dialogueStep();
    apply(actions, dialogue_.state() != before);
    --stepDepth_;
    finishIfDone();
}

void MailSession::giveMessage(std::optional<QByteArray> message) {
    step([this, &message] { return dialogue_.messageGiven(std::move(message)); });
}

void MailSession::apply(const SmtpDialogue::Actions& actions, bool newState) {
    if (actions.startTls && socket_)
        socket_->startClientEncryption();
    if (!actions.command.isEmpty())
        SendCommand(actions.command);
    if (!actions.mailBuffer.isEmpty())
        SendMailBuffer(actions.mailBuffer);
    if (actions.ending != SmtpDialogue::Ending::None)
        CloseMailSession(actions.ending);
    else if (newState)
        stateTimer_.start(dialogue_.limit()); // each state waits for its own limit

    // The box reports and does not wait: the connection closes and the next forward starts while it
    // is on screen.
    if (actions.box && reportsFailure_)
        notices_.notify(actions.box->text, actions.box->caption, actions.box->icon);
    if (actions.wantsMessage)
        emit messageWanted();
}

void MailSession::onReadyRead() {
    const QByteArray bytes = socket_->readAll();
    if (closing_)
        return;
    step([this, &bytes] { return dialogue_.received(bytes); });
}

// Bytes still waiting to go out when the socket fails mean that a send failed; otherwise the
// connection could not be made, or the server closed it while the session waited for a reply.
void MailSession::onError() {
    if (closing_)
        return;
    const MailSocket::Failure failure = socket_->failure();
    const int code = socket_->errorCode();
    const bool sending = socket_->bytesToWrite() > 0;
    if (failure == MailSocket::Failure::Tls) {
        const QString certificate = socket_->certificateErrors();
        const QString reason = certificate.isEmpty() ? socket_->errorString() : certificate;
        step([this, reason] { return dialogue_.tlsFailed(reason); });
        return;
    }
    step([this, failure, code, sending] {
        if (dialogue_.state() == SmtpDialogue::State::Connecting)
            return failure == MailSocket::Failure::NoResources ? dialogue_.socketNotCreated()
                                                               : dialogue_.connectionLost();
        return sending ? dialogue_.sendFailed(code) : dialogue_.connectionLost();
    });
}

void MailSession::onClosed() {
    closingTimer_.stop();
    if (!closing_) {
        // The connection went away without an error report: the same as losing it.
        step([this] { return dialogue_.connectionLost(); });
    }
    closed_ = true;
    finishIfDone();
}

void MailSession::finishIfDone() {
    if (!closed_ || stepDepth_ > 0 || endedSent_ || !dialogue_.ended())
        return;
    endedSent_ = true;
    emit ended();
}
