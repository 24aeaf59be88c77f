#pragma once

#include "mail/MailSettings.h"

#include <QByteArray>
#include <QString>

class Clock;

// Composes the mail of one forward when the server has accepted DATA: the date is the clock's now,
// and signature.dat is read anew for every mail.
class MailComposer final {
public:
    // signature.dat lies in `folder`; empty: the process's current directory.
    MailComposer(MailSettings settings, const Clock& clock, QString folder);

    QString ComposeMailText(const QString& recipient, const QString& mailBody) const;

    // ComposeMailText encoded: the bytes that are sent.
    QByteArray MailBuffer(const QString& recipient, const QString& mailBody) const;

private:
    MailSettings settings_;
    const Clock& clock_;
    QString folder_;
};
