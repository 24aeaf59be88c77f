#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private MQTT broker (Debian's mosquitto) on a free loopback port with a configuration of its
// own, for as long as the object lives: plain, with TLS from a certificate the test gives, or with
// a password file of one user.
class LocalBroker final {
public:
    struct Options {
        QString certFile; // with keyFile: TLS
        QString keyFile;
        QString user; // with password: logins required
        QString password;
    };
    explicit LocalBroker(Options options = {});
    ~LocalBroker();

    static bool available();
    bool ok() const { return port_ != 0; }
    quint16 port() const { return port_; }
    const QString& startError() const { return startError_; }

    // A subscriber (mosquitto_sub) to `topic`, subscribed when this returns, that counts "topic payload"
    // lines.
    class Subscriber final {
    public:
        ~Subscriber() {
            process_.kill();
            process_.waitForFinished();
        }
        // The lines received so far.
        QList<QByteArray> lines();
        // Waits until `count` lines have come (true) or `ms` have passed.
        bool waitFor(int count, int ms);

    private:
        friend class LocalBroker;
        static constexpr const char* kProbe = "vorlix-test-probe/subscribed";
        QProcess process_;
        QByteArray buffer_;
        QList<QByteArray> lines_;
        bool subscribed_ = false;
    };
    std::unique_ptr<Subscriber> subscribe(const QString& topic);

private:
    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString startError_;
};
