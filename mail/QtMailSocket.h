#pragma once

#include "mail/MailSocket.h"

#include <QObject>

class QHostAddress;
class QSslSocket;

// The mail socket of the module: a QSslSocket and Qt's name look-up.
class QtMailSocket final : public QObject, public MailSocket {
    Q_OBJECT
public:
    QtMailSocket();
    ~QtMailSocket() override;

    void setEvents(Events events) override;
    void setPeerVerifyName(const QString& name) override;
    void connectToServer(const QString& server, quint16 port) override;
    void startClientEncryption() override;
    bool isConnected() const override;
    bool isUnconnected() const override;
    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    qint64 bytesToWrite() const override;
    void disconnectFromHost() override;
    void abort() override;
    Failure failure() const override;
    int errorCode() const override;
    QString errorString() const override;
    QString certificateErrors() const override;

private:
    void connectTo(const QHostAddress& address, quint16 port);
    static void run(const std::function<void()>& event);

    QSslSocket* socket_;
    Events events_;
    QString certificateErrors_;
    quint64 lookup_ = 0; // the latest name look-up; an earlier one's answer is not taken
};
