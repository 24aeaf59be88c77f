#pragma once

#include "mail/MailSettings.h"
#include "outbox/CardMessageKey.h"
#include "platform/DataFile.h"

#include <QByteArray>
#include <QString>

class Clock;

// Composes the mail of one forward when the server has accepted DATA: the date is the clock's now,
// and signature.dat is read anew for every mail.
class MailComposer final {
public:
    // signature.dat lies in `folder`; empty: the process's current directory.
    MailComposer(MailSettings settings, const Clock& clock, QString folder);

    // The header names the card message the mail comes from, when it is known.
    static inline const QString kPageHeader = QStringLiteral("X-Vorlix-Page");

    // The mail: header, an empty line, the body, the signature; every line ended by CR LF. What the
    // session sends after DATA is made of it (smtpdata::dataOf).
    QString ComposeMailText(const QString& recipient, const QString& mailBody,
                            const CardMessageKey& page = {}) const;

    // ComposeMailText encoded: the message the outbox keeps.
    QByteArray MailBuffer(const QString& recipient, const QString& mailBody, const CardMessageKey& page = {}) const;

private:
    MailSettings settings_;
    const Clock& clock_;
    QString folder_;
    mutable UnreadableFileNote signatureNote_; // a signature.dat that is not read is named once
};
