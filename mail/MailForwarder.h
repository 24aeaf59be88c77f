#pragma once

#include "app/MessageForwarder.h"
#include "mail/AddressBook.h"
#include "mail/MailComposer.h"
#include "mail/MailSettings.h"
#include "mail/SmtpDialogue.h"

#include <QObject>
#include <QString>

#include <deque>

class Clock;
class MailSession;
class Notices;

// How forwarded mail reaches the server: the SMTP port and how long each state of the dialogue may
// wait.
struct MailDelivery {
    quint16 port = 25; // SMTP
    SmtpLimits limits;
};

// Forwards pages written "&alias&text" as mail to the address the address book gives the alias.
// Forwards run one at a time in the order they were asked for: the next session starts when the
// previous one has ended, delivered, refused or timed out, and each keeps its own body and
// recipient.
class MailForwarder final : public QObject, public MessageForwarder {
    Q_OBJECT
public:
    // address.dat and signature.dat lie in `dataFolder`; empty: the process's current directory.
    MailForwarder(MailSettings settings, Notices& notices, const Clock& clock, QString dataFolder,
                  MailDelivery delivery = {}, QObject* parent = nullptr);
    ~MailForwarder() override;

    // A message's 101-character text, blanks included: a mail request is queued for sending.
    void ForwardIfMail(const QString& messageText) override;

    // No forward is running or waiting.
    bool idle() const;

    AddressBook& addressBook() { return addressBook_; }

private:
    struct Request {
        QString MailBody;
        QString MailRecipient;
    };

    void startNext();

    MailSettings settings_;
    Notices& notices_;
    AddressBook addressBook_;
    MailComposer composer_;
    MailDelivery delivery_;
    std::deque<Request> queue_;
    MailSession* current_ = nullptr;
};
