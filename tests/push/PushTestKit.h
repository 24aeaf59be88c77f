#pragma once

#include "push/PageFields.h"
#include "push/PushTarget.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace pushtest {

QString python();
// Runs the event loop until `done` or `ms` have passed.
bool runUntil(const std::function<bool()>& done, int ms);

// A page as the card gives it.
PageFields page(const QString& text, const QString& call = QStringLiteral("A"), qint32 number = 7);

// One attempt of a target, run to its end.
struct AttemptResult {
    bool handedOver = false;
    std::optional<PushOutcome> outcome;
};
AttemptResult attemptOnce(PushTarget& target, const PageFields& page, int ms = 20000);

// webhook_server.py, for as long as the object lives: HTTPS with the test CA's certificate for
// "localhost", or plain HTTP.
struct WebhookServer {
    explicit WebhookServer(bool tls);
    ~WebhookServer();
    QString url(const QString& path) const;
    // The requests it has read, one object each: path, method, headers, body.
    QList<QJsonObject> requests() const;

    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    bool tls = false;
    QString startError;
};

} // namespace pushtest
