#pragma once

#include "mail/MessageForwarder.h"
#include "mail/AddressBook.h"
#include "outbox/ForwardLedger.h"
#include "mail/MailComposer.h"
#include "outbox/DeliveryLog.h"
#include "mail/MailSettings.h"
#include "mail/MailTarget.h"
#include "mail/SmtpDialogue.h"
#include "outbox/DeliveryQueue.h"

#include <QDateTime>
#include <QHash>

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <span>

class Clock;
class FileSaver;
class Notices;

// How forwarded mail reaches the server: the SMTP port and how long each state of the dialogue may
// wait.
struct MailDelivery {
    quint16 port = 25; // SMTP
    SmtpLimits limits;
    // How often the outbox is looked at for a mail whose retry is due, when nothing else wakes it:
    // retries are whole minutes apart.
    std::chrono::milliseconds wakeUpEvery = std::chrono::seconds(15);
    // Where the outbox and the ledger are written; nothing: the system's saver.
    FileSaver* saver = nullptr;
};

// Forwards pages written "&alias&text" as mail to the address the address book gives the alias,
// exactly once whatever happens to the server, the network or the program. Each mail is written to
// the outbox before it is first tried and leaves it only when the server has accepted its text.
// A server that is down, refuses for the moment (4xx) or drops the connection is tried again after
// 1, 2, 5, 10 and 30 minutes, then every 30 minutes, for "MailRetryHours" hours; a refusal for good
// (5xx) moves the mail to failed/; a refused login keeps it waiting for another password. One
// mail at a time, in arrival order; a mail that waits for its retry lets the later ones go in their
// turn. The first failure of a mail shows the box of its state, without waiting for it; its retries
// are silent, and mail.log records every attempt.
//
// What is sent is recorded first: a mail goes out only once its outbox file and the ledger entry of
// its page are on disk, and its text only once the file says it is being sent. When a write fails
// (a full disk) nothing is sent: the mails wait in memory, one box says why, and the writes are
// tried again on the retry schedule; sending resumes once they succeed. A page whose mail is not on
// disk is not entered in the ledger either, so a program killed meanwhile forwards it at its next
// start, once.
class MailForwarder final : public QObject, public MessageForwarder {
    Q_OBJECT
public:
    static inline const QString kLedgerFileName = QStringLiteral("examined.json");
    static inline const QString kLogFileName = QStringLiteral("mail.log");

    // The waits between attempts: after the first failure 1 minute, then 2, 5, 10, 30, then 30.
    static std::chrono::minutes retryDelay(int failures);

    // address.dat and signature.dat lie in `dataFolder` (empty: the process's current directory);
    // the outbox, the ledger and mail.log in `outboxFolder`.
    MailForwarder(MailSettings settings, Notices& notices, const Clock& clock, QString dataFolder,
                  QString outboxFolder, MailDelivery delivery = {}, QObject* parent = nullptr);
    ~MailForwarder() override;

    // A message's 101-character text, blanks included: a mail request goes to the outbox.
    void ForwardIfMail(const QString& messageText) override;
    // A card message the check found new: forwarded unless the ledger or the outbox has it already.
    void forwardNewMessage(const MessageRecord& message) override;
    // The messages on the card as read: those the ledger does not know are forwarded (none at the
    // very first start or over a damaged ledger), and the ledger takes them all in.
    void cardAtStart(std::span<const MessageRecord> onCard) override;
    void cardExamined(std::span<const MessageRecord> onCard) override;

    // No mail is being sent or written and none is due now.
    bool idle() const { return queue_.idle(); }
    // Mails in the outbox, waiting to be sent or being sent.
    int waitingCount() const { return queue_.waitingCount(); }
    // A write of the outbox or the ledger failed and has not succeeded since: nothing is sent.
    bool waitsForWrites() const { return queue_.waitsForWrites(); }

    AddressBook& addressBook() { return addressBook_; }

    // The password of "MailUser", kept in memory only (read from the keyring, or typed at start).
    // While a login has no password yet, or only one the server refused, mail waits in the outbox.
    void setPassword(QString password) { target_.setPassword(std::move(password)); }
    bool waitsForPassword() const { return target_.waitsForPassword(); }

signals:
    void waitingChanged(int count);

private:
    // `fromCard`: the key names a card message, and the mail's header says which.
    void enqueue(const QString& messageText, const CardMessageKey& key, bool fromCard);
    void recordExamined();
    void forwardUnlessKnown(const MessageRecord& message, const CardMessageKey& key);
    CardMessageKey keyOf(const MessageRecord& message);

    MailSettings settings_;
    Notices& notices_;
    const Clock& clock_;
    AddressBook addressBook_;
    MailComposer composer_;
    MailDelivery delivery_;
    ForwardLedger ledger_;
    // The ledger says which messages on the card are old: it was read at start, or a reading of the
    // card has been recorded since.
    bool ledgerKnown_ = false;
    DeliveryLog log_;
    MailTarget target_;
    // After the ledger, the log and the target: it goes before them, and writes what it posted first.
    DeliveryQueue queue_;
    QList<CardMessageKey> lastExamined_; // the card as the check last read it
    // The keys of the messages of the last reading, by number, with what they were made of.
    struct KnownKey {
        quint8 year = 0, month = 0, day = 0, hour = 0, minute = 0;
        QString text;
        CardMessageKey key;
    };
    QHash<qint32, KnownKey> keyCache_;
};
