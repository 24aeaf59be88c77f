#pragma once

#include "mail/MailSettings.h"
#include "mail/SmtpDialogue.h"
#include "outbox/DeliveryTarget.h"

#include <QString>

class DeliveryLog;
class MailSession;
class Notices;

// The mail server as a target of the outbox: each attempt is one SMTP session (MailSession) with
// the mail's envelope and the login of the settings. When the server has accepted DATA the mark
// that the text goes out is written, and the text goes only once the mark is on disk. A login
// without its password, or with one the server refused, is not tried (ready() is false) until
// another password is given.
class MailTarget final : public DeliveryTarget {
    Q_OBJECT
public:
    MailTarget(const MailSettings& settings, Notices& notices, DeliveryLog& log, quint16 port, SmtpLimits limits,
               QObject* parent = nullptr);
    ~MailTarget() override;

    QString name() const override;
    bool ready() override;
    bool marksItself() const override { return true; }
    void attempt(const OutboxEntry& entry, bool firstFailureShown, HandOverMark mark) override;
    void abort() override;

    // The password of "MailUser", kept in memory only.
    void setPassword(QString password);
    bool waitsForPassword() const;

private:
    void sessionEnded();

    const MailSettings& settings_;
    Notices& notices_;
    DeliveryLog& log_;
    quint16 port_;
    SmtpLimits limits_;
    MailSession* current_ = nullptr;
    HandOverMark mark_;
    QByteArray mailBytes_; // the current attempt's message
    QString password_;
    QString sessionLogin_; // the user and password the current session logs in with
    QString refusedLogin_; // the last user and password the server refused
    bool passwordWaitLogged_ = false;
};
