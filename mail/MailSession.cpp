#include "mail/MailSession.h"

#include "mail/SocketErrorText.h"
#include "platform/Notices.h"

#include <QHostInfo>
#include <QSslSocket>

MailSession::MailSession(QString server, quint16 port, SmtpDialogue dialogue, Notices& notices,
                         QObject* parent)
    : QObject(parent), server_(std::move(server)), port_(port), dialogue_(std::move(dialogue)),
      notices_(notices), socket_(new QSslSocket(this)) {
    stateTimer_.setSingleShot(true);
    closingTimer_.setSingleShot(true);
    connect(&stateTimer_, &QTimer::timeout, this, [this] { step([this] { return dialogue_.timedOut(); }); });
    connect(&closingTimer_, &QTimer::timeout, this, [this] {
        socket_->abort();
        onClosed();
    });
    // The server's certificate is checked against the system's store and the server's name; nothing
    // turns the check off.
    socket_->setPeerVerifyName(server_.trimmed());
    connect(socket_, &QSslSocket::connected, this, [this] {
        if (dialogue_.security() == SmtpDialogue::Security::Tls)
            socket_->startClientEncryption(); // TLS from the first byte: the greeting comes encrypted
        else
            step([this] { return dialogue_.connected(); });
    });
    connect(socket_, &QSslSocket::encrypted, this, &MailSession::onEncrypted);
    connect(socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts.append(e.errorString());
        tlsErrors_ = texts.join(QStringLiteral("; "));
    });
    connect(socket_, &QSslSocket::readyRead, this, &MailSession::onReadyRead);
    connect(socket_, &QSslSocket::errorOccurred, this, &MailSession::onError);
    connect(socket_, &QSslSocket::disconnected, this, &MailSession::onClosed);
}

MailSession::~MailSession() {
    // A session cut short by the program's end gives up its connection at once.
    socket_->disconnect(this);
    socket_->abort();
}

void MailSession::StartMailSession() {
    stateTimer_.start(dialogue_.limit());
    ResolveHost(server_.trimmed());
}

// A dotted address is used as it is; a name is looked up without blocking, and the first IPv4
// address found is taken (the first address of any kind when it has none). A name that cannot be
// resolved is a connection that failed.
void MailSession::ResolveHost(const QString& server) {
    const QHostAddress literal(server);
    if (!literal.isNull()) {
        connectTo(literal);
        return;
    }
    QHostInfo::lookupHost(server, this, [this](const QHostInfo& info) {
        if (closing_)
            return;
        const QList<QHostAddress> addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
            step([this] { return dialogue_.connectionLost(); });
            return;
        }
        for (const QHostAddress& a : addresses)
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                connectTo(a);
                return;
            }
        connectTo(addresses.front());
    });
}

void MailSession::connectTo(const QHostAddress& address) {
    socket_->connectToHost(address, port_);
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
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    if (socket_->write(bytes) < 0) {
        const int code = socketErrorCode(socket_->error(), socket_->errorString());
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
    if (how == SmtpDialogue::Ending::Close && socket_->state() == QAbstractSocket::ConnectedState) {
        closingTimer_.start(kClosingLimit);
        socket_->disconnectFromHost();
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            closed_ = true;
        return;
    }
    socket_->abort(); // also ends a connection attempt in progress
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

void MailSession::apply(const SmtpDialogue::Actions& actions, bool newState) {
    if (actions.startTls)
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
    const QAbstractSocket::SocketError error = socket_->error();
    const int code = socketErrorCode(error, socket_->errorString());
    const bool sending = socket_->bytesToWrite() > 0;
    if (error == QAbstractSocket::SslHandshakeFailedError ||
        error == QAbstractSocket::SslInvalidUserDataError || error == QAbstractSocket::SslInternalError ||
        !tlsErrors_.isEmpty()) {
        const QString reason = tlsErrors_.isEmpty() ? socket_->errorString() : tlsErrors_;
        step([this, reason] { return dialogue_.tlsFailed(reason); });
        return;
    }
    step([this, error, code, sending] {
        if (dialogue_.state() == SmtpDialogue::State::Connecting)
            return error == QAbstractSocket::SocketResourceError ? dialogue_.socketNotCreated()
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
