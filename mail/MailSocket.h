#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

// A mail session's connection to the server, as the session drives it: the socket and its TLS, and
// the look-up of the server's name. Its implementation (Qt Network, TLS and the libraries they bring)
// is in a module of its own that the program loads once its window has painted when a mail server
// is set (prepareMailSocket(), off the window thread), else for its first mail (openMailSocket()), so
// a program that sends no mail does not load them. Events come on the window thread from its event
// loop, never inside a call.
class MailSocket {
public:
    enum class Failure {
        Tls,         // the TLS handshake failed or the server's certificate was refused
        NoResources, // the system could not give a socket
        Other,
    };
    struct Events {
        std::function<void()> connected;    // the connection is made
        std::function<void()> encrypted;    // TLS is up
        std::function<void()> readyRead;    // bytes have arrived
        std::function<void()> failed;       // an error: failure(), errorCode(), errorString()
        std::function<void()> disconnected; // the connection is closed
        std::function<void()> notFound;     // the server's name did not resolve
    };

    virtual ~MailSocket() = default;

    virtual void setEvents(Events events) = 0;
    // The server's certificate is checked against the system's store and this name.
    virtual void setPeerVerifyName(const QString& name) = 0;
    // A dotted address is used as it is; a name is looked up without blocking, and the first IPv4
    // address found is taken (the first address of any kind when it has none).
    virtual void connectToServer(const QString& server, quint16 port) = 0;
    virtual void startClientEncryption() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isUnconnected() const = 0;
    // The bytes are taken at once and handed to the system as it can; false when they cannot be.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual void disconnectFromHost() = 0;
    // Drops the connection, or the attempt or look-up under way, at once.
    virtual void abort() = 0;

    // The last error: its kind, its Windows Sockets number, Qt's text of it.
    virtual Failure failure() const = 0;
    virtual int errorCode() const = 0;
    virtual QString errorString() const = 0;
    // Why the server's certificate was refused ("; " between the reasons); empty when it was not.
    virtual QString certificateErrors() const = 0;
};

// The C names of the module's exports: MailSocket* vorlixCreateMailSocket(), a new socket,
inline constexpr const char* kCreateMailSocket = "vorlixCreateMailSocket";
// and bool vorlixPrepareMailSocket(): the TLS library loaded and a first socket made, so that the first
// mail finds them ready. Safe on any thread.
inline constexpr const char* kPrepareMailSocket = "vorlixPrepareMailSocket";
