/*
 * Runs a real broker as a child process and talks to it through the mosquitto command-line tools.
 * The constructor picks a port, writes a configuration into the temporary folder and probes until
 * a connection succeeds; only then is port_ set, so ok() tells whether the start worked.
 * Subscribers are further child processes whose output is gathered only while lines() or waitFor()
 * is called. They use the broker's port and login, so subscribe() needs a started broker.
 */
#include "LocalBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kBroker = u"/usr/sbin/mosquitto"_s;

// Listening on port 0 makes the system choose a free port. The probe closes on return, so another
// process can take the port before the broker does, which is why the constructor makes several
// tries.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool runs(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A program that does not start, crashes, takes over thirty seconds or exits with a nonzero
    // code counts as failed.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool LocalBroker::available() {
    return QFileInfo(kBroker).isExecutable() && QFileInfo(u"/usr/bin/mosquitto_sub"_s).isExecutable();
}

LocalBroker::LocalBroker(Options options) : options_(std::move(options)) {
    if (!available()) {
        startError_ = u"mosquitto is not installed"_s;
        return;
    }
    for (int tries = 0; tries < 5 && port_ == 0; ++tries) {
        const quint16 port = freePort();
        QByteArray conf = "listener " + QByteArray::number(port) + " 127.0.0.1\npersistence false\n";
        // Started as root, the broker would become the user "mosquitto", who cannot read this folder.
        if (const passwd* me = getpwuid(geteuid()))
            conf += "user " + QByteArray(me->pw_name) + "\n";
        if (!options_.certFile.isEmpty())
            conf += "certfile " + options_.certFile.toLocal8Bit() + "\nkeyfile " + options_.keyFile.toLocal8Bit() + "\n";
        if (!options_.user.isEmpty()) {
            const QString passwords = dir_.filePath(u"passwords"_s);
            if (!runs(u"/usr/bin/mosquitto_passwd"_s, {u"-b"_s, u"-c"_s, passwords, options_.user, options_.password})) {
                startError_ = u"mosquitto_passwd failed"_s;
                return;
            }
            QFile::setPermissions(passwords, QFile::ReadOwner | QFile::WriteOwner);
            conf += "allow_anonymous false\npassword_file " + passwords.toLocal8Bit() + "\n";
        } else {
            conf += "allow_anonymous true\n";
        }
        QFile file(dir_.filePath(u"broker.conf"_s));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(conf);
        // Closed before the start so that the broker reads the whole configuration and not a part
        // still buffered here.
        file.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(kBroker, {u"-c"_s, file.fileName()});
        // Ready when it accepts a connection; gone when another process took the port first.
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(200)) {
                port_ = port;
                break;
            }
            // A refused connection fails at once, so without this pause the loop would spin until
            // the broker listens.
            QThread::msleep(20);
        }
        if (port_ == 0) {
            startError_ = QString::fromLocal8Bit(process_.readAll());
            process_.kill();
            // The old process must have ended before the next try can start process_ again.
            process_.waitForFinished();
        }
    }
}

LocalBroker::~LocalBroker() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        // After a kill this waits for the actual end, so the broker is gone before dir_ is removed
        // with its files.
        process_.waitForFinished();
    }
}

std::unique_ptr<LocalBroker::Subscriber> LocalBroker::subscribe(const QString& topic) {
    auto s = std::make_unique<Subscriber>();
    QStringList login;
    // The test's certificate folder must also hold ca.pem, the authority that signed it.
    // --insecure only drops the check of the host name, as the connection goes to a bare address.
    if (!options_.certFile.isEmpty())
        login << u"--cafile"_s << QFileInfo(options_.certFile).dir().filePath(u"ca.pem"_s) << u"--insecure"_s;
    if (!options_.user.isEmpty())
        login << u"-u"_s << options_.user << u"-P"_s << options_.password;
    const QStringList where{u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(port_), u"-q"_s, u"1"_s};
    // Subscribed to a probe topic too: the subscription is in place once a probe published to it
    // comes back.
    s->process_.start(u"/usr/bin/mosquitto_sub"_s,
                      where + login + QStringList{u"-t"_s, topic, u"-t"_s, QString::fromLatin1(Subscriber::kProbe), u"-v"_s});
    s->process_.waitForStarted();
    const QDeadlineTimer deadline(10000);
    // A probe published before the subscription is in place is lost, so probes are repeated until
    // one comes back. After ten seconds, or if mosquitto_sub ends, the subscriber is returned all
    // the same.
    while (!s->subscribed_ && !deadline.hasExpired() && s->process_.state() == QProcess::Running) {
        runs(u"/usr/bin/mosquitto_pub"_s, where + login + QStringList{u"-t"_s, QString::fromLatin1(Subscriber::kProbe), u"-m"_s, u"probe"_s});
        s->process_.waitForReadyRead(100);
        s->lines();
    }
    return s;
}

QList<QByteArray> LocalBroker::Subscriber::lines() {
    buffer_ += process_.readAllStandardOutput();
    qsizetype nl;
    // Takes whole lines only; a piece without its newline stays in buffer_ until the rest arrives.
    while ((nl = buffer_.indexOf('\n')) >= 0) {
        const QByteArray line = buffer_.left(nl);
        buffer_.remove(0, nl + 1);
        // The -v option prints the topic first, which tells probes from messages. Late probes are
        // dropped here too, so they never add to a test's count.
        if (line.startsWith(kProbe)) {
            subscribed_ = true;
            continue;
        }
        lines_.append(line);
    }
    return lines_;
}

bool LocalBroker::Subscriber::waitFor(int count, int ms) {
    const QDeadlineTimer deadline(ms);
    while (lines().size() < count && !deadline.hasExpired())
        process_.waitForReadyRead(50);
    // The count covers all lines since the subscription, not just new ones: after two lines,
    // waiting for one more means asking for 3. This last call also takes in what the final wait
    // brought.
    return lines().size() >= count;
}
