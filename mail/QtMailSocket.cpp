/*
 * Puts a QSslSocket behind the MailSocket interface and turns its signals into the callbacks given
 * to setEvents(). connectToServer() goes straight to connectTo() for a literal address, or by way
 * of an asynchronous name look-up whose answer ends in connectTo() or in the notFound event.
 * lookup_ ties each answer to its request, so an answer that comes after abort() or after a newer
 * request is dropped. After a failed event the caller reads failure(), errorCode() and the error
 * texts, which come from the socket and from the certificate errors kept here.
 */
#include "mail/QtMailSocket.h"

#include "mail/SocketErrorCode.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSslSocket>

QtMailSocket::QtMailSocket() : socket_(new QSslSocket(this)) {
    connect(socket_, &QSslSocket::connected, this, [this] { run(events_.connected); });
    connect(socket_, &QSslSocket::encrypted, this, [this] { run(events_.encrypted); });
    // Runs no event: the texts are only kept for failure() and certificateErrors(). Since nothing
    // here ignores the errors, Qt gives up the handshake, and the failure arrives through
    // errorOccurred.
    connect(socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts.append(e.errorString());
        certificateErrors_ = texts.join(QStringLiteral("; "));
    });
    connect(socket_, &QSslSocket::readyRead, this, [this] { run(events_.readyRead); });
    connect(socket_, &QSslSocket::errorOccurred, this, [this] { run(events_.failed); });
    connect(socket_, &QSslSocket::disconnected, this, [this] { run(events_.disconnected); });
}

QtMailSocket::~QtMailSocket() {
    // Cut the signals first, or the abort() below could run callbacks while this object is being
    // destroyed.
    socket_->disconnect(this);
    abort();
}

// A copy runs: the event may replace the events or end the session that owns this socket.
void QtMailSocket::run(const std::function<void()>& event) {
    if (const std::function<void()> copy = event)
        copy();
}

void QtMailSocket::setEvents(Events events) {
    events_ = std::move(events);
}

// connectTo() hands the socket an address, so without this name the certificate would be checked
// against the address. It must be set before the handshake begins.
void QtMailSocket::setPeerVerifyName(const QString& name) {
    socket_->setPeerVerifyName(name);
}

void QtMailSocket::connectToServer(const QString& server, quint16 port) {
    const QHostAddress literal(server);
    if (!literal.isNull()) {
        connectTo(literal, port);
        return;
    }
    const quint64 lookup = ++lookup_;
    // The lambda keeps the number its request got: if that was 1 and abort() has since made
    // lookup_ 2, the answer is dropped.
    QHostInfo::lookupHost(server, this, [this, port, lookup](const QHostInfo& info) {
        if (lookup != lookup_)
            return; // given up since
        const QList<QHostAddress> addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
            run(events_.notFound);
            return;
        }
        // The first IPv4 address wins even when IPv6 ones stand before it. One address is tried; a
        // failed connection does not move on to the next.
        for (const QHostAddress& a : addresses)
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                connectTo(a, port);
                return;
            }
        connectTo(addresses.front(), port);
    });
}

void QtMailSocket::connectTo(const QHostAddress& address, quint16 port) {
    socket_->connectToHost(address, port);
}

void QtMailSocket::startClientEncryption() {
    socket_->startClientEncryption();
}

bool QtMailSocket::isConnected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// Also true during a name look-up, because the socket is not touched before connectTo().
bool QtMailSocket::isUnconnected() const {
    return socket_->state() == QAbstractSocket::UnconnectedState;
}

// True means the bytes were taken into the socket's buffer, not that they were sent;
// bytesToWrite() tells what is left.
bool QtMailSocket::write(const QByteArray& bytes) {
    return socket_->write(bytes) >= 0;
}

QByteArray QtMailSocket::readAll() {
    return socket_->readAll();
}

qint64 QtMailSocket::bytesToWrite() const {
    return socket_->bytesToWrite();
}

// Unlike abort(), this lets buffered bytes go out before the connection closes.
void QtMailSocket::disconnectFromHost() {
    socket_->disconnectFromHost();
}

void QtMailSocket::abort() {
    ++lookup_; // a look-up under way is given up
    socket_->abort();
}

MailSocket::Failure QtMailSocket::failure() const {
    // Collected certificate errors decide before the socket's last error code is looked at.
    if (!certificateErrors_.isEmpty())
        return Failure::Tls;
    switch (socket_->error()) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::SslInternalError:
        return Failure::Tls;
    case QAbstractSocket::SocketResourceError:
        return Failure::NoResources;
    default:
        return Failure::Other;
    }
}

int QtMailSocket::errorCode() const {
    return socketErrorCode(socket_->error(), socket_->errorString());
}

QString QtMailSocket::errorString() const {
    return socket_->errorString();
}

QString QtMailSocket::certificateErrors() const {
    return certificateErrors_;
}

// The socket has no parent, so the caller owns it and must delete it.
extern "C" Q_DECL_EXPORT MailSocket* vorlixCreateMailSocket() {
    return new QtMailSocket;
}

// Qt's TLS backend and its library are loaded at their first use, and the first socket of a process
// sets up what every later one shares (several milliseconds together); later sockets cost
// microseconds. The socket made here is not used for anything.
extern "C" Q_DECL_EXPORT bool vorlixPrepareMailSocket() {
    const bool tls = QSslSocket::supportsSsl();
    QSslSocket first;
    return tls;
}
