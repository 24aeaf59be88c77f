#include "support/ScriptedSmtpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

ScriptedSmtpServer::ScriptedSmtpServer(std::vector<Script> scripts, QObject* parent)
    : QObject(parent), scripts_(std::move(scripts)) {
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedSmtpServer::onNewConnection);
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
}

void ScriptedSmtpServer::limitReceiveBuffer(int bytes) {
    // Set on the listening socket, so an accepted connection has it from its handshake on.
    ::setsockopt(static_cast<int>(server_.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void ScriptedSmtpServer::down() {
    server_.close();
}

bool ScriptedSmtpServer::up() {
    return server_.isListening() || server_.listen(QHostAddress::LocalHost, port_);
}

QByteArray ScriptedSmtpServer::received(int connection) const {
    return connections_.at(static_cast<size_t>(connection)).received;
}

bool ScriptedSmtpServer::closed(int connection) const {
    return connections_.at(static_cast<size_t>(connection)).closed;
}

bool ScriptedSmtpServer::allClosed() const {
    for (const Connection& c : connections_)
        if (!c.closed)
            return false;
    return true;
}

void ScriptedSmtpServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const size_t index = connections_.size();
        // Each piece of a cut reply leaves at once instead of waiting for the previous one's ACK.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Connection c;
        c.socket = socket;
        if (index < scripts_.size())
            c.script = scripts_[index];
        connections_.push_back(std::move(c));
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { onReadyRead(index); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, index] { connections_[index].closed = true; });
        playStep(index); // the greeting
    }
}

void ScriptedSmtpServer::onReadyRead(size_t index) {
    Connection& c = connections_[index];
    if (c.resetOnBytes) {
        // Reset a moment after the first bytes, reading none of them: the client has filled what the
        // connection holds by then and is still sending.
        if (!c.resetScheduled) {
            c.resetScheduled = true;
            QTimer::singleShot(100, c.socket, [this, index] {
                resetConnection(connections_[index].socket);
                connections_[index].closed = true;
            });
        }
        return;
    }
    c.received += c.socket->readAll();
    takeTurns(index);
}

// Every complete command line, or the whole mail text after a 354, is one turn.
void ScriptedSmtpServer::takeTurns(size_t index) {
    for (;;) {
        Connection& c = connections_[index];
        const QByteArray end = c.inMailText ? QByteArrayLiteral("\r\n.\r\n") : QByteArrayLiteral("\r\n");
        // The mail text's end may follow directly on the header's CR LF, so look back two bytes.
        const qsizetype searchFrom = c.inMailText ? qMax<qsizetype>(0, c.consumed - 2) : c.consumed;
        const qsizetype at = c.received.indexOf(end, searchFrom);
        if (at < 0)
            return;
        c.consumed = at + end.size();
        c.inMailText = false;
        if (c.replying)
            ++c.pendingTurns;
        else
            playStep(index);
        if (connections_[index].closed)
            return;
    }
}

void ScriptedSmtpServer::playStep(size_t index) {
    Connection& c = connections_[index];
    if (c.next >= c.script.size() || c.closed)
        return; // the script is over: stall
    const Step step = c.script[c.next++];
    c.inMailText = step.reply.startsWith("354");
    sendPieces(index, step.reply, step.cuts, 0, step.then);
}

void ScriptedSmtpServer::sendPieces(size_t index, QByteArray reply, std::vector<qsizetype> cuts,
                                    qsizetype from, Step::Then then) {
    Connection& c = connections_[index];
    if (c.closed)
        return;
    qsizetype to = reply.size();
    for (qsizetype cut : cuts)
        if (cut > from && cut < to)
            to = cut;
    c.socket->write(reply.mid(from, to - from));
    c.socket->flush();
    if (to >= reply.size()) {
        c.replying = false;
        finishStep(index, then);
        return;
    }
    c.replying = true;
    QTimer::singleShot(cutPause, this,
                       [this, index, reply, cuts, to, then] { sendPieces(index, reply, cuts, to, then); });
}

void ScriptedSmtpServer::finishStep(size_t index, Step::Then then) {
    Connection& c = connections_[index];
    switch (then) {
    case Step::Then::Listen:
        break;
    case Step::Then::Close:
        c.socket->disconnectFromHost();
        return;
    case Step::Then::ResetOnBytes:
        c.resetOnBytes = true;
        c.socket->setReadBufferSize(1); // what comes stays in the system's buffers
        return;
    }
    while (c.pendingTurns > 0 && !c.closed && !c.replying) {
        --c.pendingTurns;
        playStep(index);
    }
}

// Closes with a reset instead of an orderly end, as a server that fails does.
void ScriptedSmtpServer::resetConnection(QTcpSocket* socket) {
    struct linger hard {};
    hard.l_onoff = 1;
    hard.l_linger = 0;
#ifdef _WIN32
    setsockopt(static_cast<SOCKET>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&hard), sizeof hard);
#else
    setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
    socket->abort();
}
