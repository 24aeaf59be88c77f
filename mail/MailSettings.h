#pragma once

#include <QString>
#include <QtGlobal>

// The settings a forward reads, as references to the program's values in memory, so that a change
// made while the program runs applies to the next mail: "Server" (host name or dotted address of
// the SMTP server), "MailAddress" (the user's own address) and "Signature" (not 0: append
// signature.dat to every mail) and "MailRetryHours" (how long a mail that cannot be delivered
// is tried again), "MailPort" (0: the port the forwarder was built with), "MailSecurity" ("none",
// "starttls" or "tls") and "MailUser" (empty: no login).
struct MailSettings {
    static constexpr qint16 kDefaultRetryHours = 48;
    static constexpr int kBuiltInPort = 0;
    static inline const QString kNoSecurity = QStringLiteral("none");
    static inline const QString kNoUser;

    const QString& Server;
    const QString& MailAddress;
    const qint16& Signature;
    const qint16& MailRetryHours = kDefaultRetryHours;
    const int& MailPort = kBuiltInPort;
    const QString& MailSecurity = kNoSecurity;
    const QString& MailUser = kNoUser;
};
