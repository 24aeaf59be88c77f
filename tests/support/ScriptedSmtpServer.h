#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <vector>

class QTcpSocket;

// An SMTP server on loopback that plays a script per connection and records exactly the bytes it
// received. A turn comes with the connection (the greeting) and after every command line the
// client sends; after a reply that starts with "354", the turn ends only with the mail text's
// closing CR LF "." CR LF. At each turn the next step of the script is played; when the script has
// no more steps the server stalls: it reads and records, but answers nothing.
class ScriptedSmtpServer final : public QObject {
    Q_OBJECT
public:
    struct Step {
        enum class Then {
            Listen,       // wait for the next command
            Close,        // close the connection once the reply has gone out
            ResetOnBytes, // stop reading, and reset the connection soon after the client next sends
        };
        QByteArray reply;              // may be empty: nothing is sent at this turn
        std::vector<qsizetype> cuts{}; // byte positions where the reply is cut into separate sends
        Then then = Then::Listen;
    };
    using Script = std::vector<Step>;

    // One script per connection, in the order the connections come.
    explicit ScriptedSmtpServer(std::vector<Script> scripts, QObject* parent = nullptr);

    quint16 port() const { return port_; }

    // The server goes down (connections to its port are refused) and comes up again on the same
    // port; connections already open are not touched.
    void down();
    // The connections it accepts from now on take in at most about `bytes` before the client must
    // wait: a mail of a few KB is then still being sent when the server acts.
    void limitReceiveBuffer(int bytes);
    bool up();

    // Pause between the pieces of a cut reply, so that each arrives in a receive of its own.
    std::chrono::milliseconds cutPause{5};

    int connectionCount() const { return static_cast<int>(connections_.size()); }
    QByteArray received(int connection) const;
    // The connection has been closed, by either side.
    bool closed(int connection) const;
    bool allClosed() const;

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        Script script;
        size_t next = 0;
        QByteArray received;
        qsizetype consumed = 0; // bytes of `received` already taken as turns
        bool inMailText = false;
        bool closed = false;
        bool resetOnBytes = false;
        bool resetScheduled = false;
        bool replying = false; // a cut reply is still going out
        int pendingTurns = 0;  // turns that came while a cut reply was going out
    };

    void onNewConnection();
    void onReadyRead(size_t index);
    void takeTurns(size_t index);
    void playStep(size_t index);
    void sendPieces(size_t index, QByteArray reply, std::vector<qsizetype> cuts, qsizetype from,
                    Step::Then then);
    void finishStep(size_t index, Step::Then then);
    static void resetConnection(QTcpSocket* socket);

    QTcpServer server_;
    quint16 port_ = 0;
    std::vector<Script> scripts_;
    std::vector<Connection> connections_;
};
