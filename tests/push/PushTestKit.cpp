/*
 * Drives push targets through the Qt event loop and gives them a local webhook server to talk to.
 * A target answers through signals, not return values, so an attempt is started and events are
 * then pumped on the calling thread until its outcome arrives or time runs out. The server is a
 * child process that tells its port on stdout and logs requests to a file in the object's
 * temporary directory, which the tests read back.
 */
#include "PushTestKit.h"

#include "CardMessage.h"
#include "TestCertificates.h"
#include "store/MessageRecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pushtest {

QString python() {
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

bool runUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds gives true even when
    // `ms` is 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() leaves objects given to deleteLater() alive when no outer event loop
        // runs, so their deletion is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

PageFields page(const QString& text, const QString& call, qint32 number) {
    const MessageRecord m =
        testsupport::cardMessage(number, text, testsupport::cardDay(18, 45), static_cast<char>(call.at(0).unicode()));
    return PageFields::of(m, u"station1"_s);
}

AttemptResult attemptOnce(PushTarget& target, const PageFields& p, int ms) {
    AttemptResult r;
    int finishedCount = 0;
    const auto a = QObject::connect(&target, &PushTarget::handedOver, [&] { r.handedOver = true; });
    const auto b = QObject::connect(&target, &PushTarget::finished, [&](const PushOutcome& o) {
        r.outcome = o;
        ++finishedCount;
    });
    target.attempt(p);
    EXPECT_FALSE(r.outcome) << "finished() came inside attempt()";
    runUntil([&] { return r.outcome.has_value(); }, ms);
    // Exactly one finished() per attempt.
    runUntil([] { return false; }, 50);
    // Zero is allowed here: after a timeout `r.outcome` stays empty and the caller has to check
    // it.
    EXPECT_LE(finishedCount, 1);
    // The lambdas refer to locals of this call while the target lives on, so they are disconnected
    // before returning.
    QObject::disconnect(a);
    QObject::disconnect(b);
    return r;
}

WebhookServer::WebhookServer(bool withTls) : tls(withTls) {
    QStringList args{QStringLiteral(VORLIX_WEBHOOK_SERVER), u"--out"_s, dir.filePath(u"requests.jsonl"_s)};
    if (tls) {
        TestCertificates& ca = TestCertificates::shared();
        if (!ca.ok()) {
            startError = u"openssl could not make the test's certificates"_s;
            return;
        }
        args << u"--cert"_s << ca.certFile(u"localhost"_s) << u"--key"_s << ca.keyFile(u"localhost"_s);
    }
    process.start(python(), args);
    // waitForReadyRead() fails when the process ends or says nothing for 30 s; `port` then stays
    // 0, which is how the tests see that there is no server.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(30000)) {
            startError = QString::fromUtf8(process.readAllStandardError());
            return;
        }
    const QByteArray line = process.readLine().trimmed();
    if (line.startsWith("ready "))
        port = static_cast<quint16>(line.mid(6).toUInt());
    else
        startError = QString::fromUtf8(line + process.readAllStandardError());
}

WebhookServer::~WebhookServer() {
    process.closeWriteChannel();
    if (!process.waitForFinished(5000))
        process.kill();
    // Reaps a process that was just killed, before QProcess and the temporary directory are
    // destroyed.
    process.waitForFinished();
}

QString WebhookServer::url(const QString& path) const {
    return (tls ? u"https://localhost:"_s : u"http://127.0.0.1:"_s) + QString::number(port) + path;
}

QList<QJsonObject> WebhookServer::requests() const {
    QList<QJsonObject> list;
    QFile f(dir.filePath(u"requests.jsonl"_s));
    if (!f.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    return list;
}

} // namespace pushtest
