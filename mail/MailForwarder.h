#pragma once

#include "mail/MessageForwarder.h"
#include "mail/AddressBook.h"
#include "outbox/ForwardLedger.h"
#include "mail/MailComposer.h"
#include "outbox/DeliveryLog.h"
#include "mail/MailSettings.h"
#include "mail/Outbox.h"
#include "mail/SmtpDialogue.h"

#include <QDateTime>
#include <QHash>

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <span>

class Clock;
class FileSaver;
class MailSession;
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

    // No mail is being sent and none is due now.
    bool idle() const;
    // Mails in the outbox, waiting to be sent or being sent.
    int waitingCount() const { return static_cast<int>(mails_.size()); }
    // A write of the outbox or the ledger failed and has not succeeded since: nothing is sent.
    bool waitsForWrites() const { return writesBlocked_; }

    AddressBook& addressBook() { return addressBook_; }

    // The password of "MailUser", kept in memory only (read from the keyring, or typed at start).
    // While a login has no password yet, or only one the server refused, mail waits in the outbox.
    void setPassword(QString password);
    bool waitsForPassword() const;

signals:
    void waitingChanged(int count);

private:
    struct Entry {
        OutboxMail mail;
        bool reported = false;    // its first failure has been shown
        bool onDisk = true;       // its file is in the outbox (perhaps with an older history)
        bool diskCurrent = true;  // its file holds it as it is now
        enum class Leaving { No, Delivered, ToFailed };
        Leaving leaving = Leaving::No; // its file has to go: it was delivered, or goes to failed/
    };

    // `fromCard`: the key names a card message, and the mail's header says which.
    void enqueue(const QString& messageText, const CardMessageKey& key, bool fromCard);
    void refuseEnvelope(OutboxMail mail, const QString& why, const QString& box);
    void scheduleNext();
    void tryNext();
    bool canSend(const Entry& entry) const;
    void startSession(Entry& entry);
    void sessionEnded();
    void keepInFailed(Entry& entry, const QString& why);
    void leaveOutbox(Entry& entry);
    std::optional<QByteArray> textGoesOut();
    bool persist(Entry& entry);
    void recordExamined();
    void rememberInLedger(const CardMessageKey& key);
    void writeFailed(const QString& what, const QString& error);
    void retryWrites();
    void ledgerWritten(bool ok, const QString& error);
    void log(const OutboxMail& mail, const QString& what);
    bool inOutbox(const CardMessageKey& key) const;
    Entry* entryOf(const QString& id);
    void forwardUnlessKnown(const MessageRecord& message, const CardMessageKey& key);
    CardMessageKey keyOf(const MessageRecord& message);
    qint64 retryHours() const;

    MailSettings settings_;
    Notices& notices_;
    const Clock& clock_;
    AddressBook addressBook_;
    MailComposer composer_;
    MailDelivery delivery_;
    Outbox outbox_;
    ForwardLedger ledger_;
    // The ledger says which messages on the card are old: it was read at start, or a reading of the
    // card has been recorded since.
    bool ledgerKnown_ = false;
    DeliveryLog log_;
    QList<Entry> mails_; // in arrival order
    QList<CardMessageKey> lastExamined_; // the card as the check last read it
    // The keys of the messages of the last reading, by number, with what they were made of.
    struct KnownKey {
        quint8 year = 0, month = 0, day = 0, hour = 0, minute = 0;
        QString text;
        CardMessageKey key;
    };
    QHash<qint32, KnownKey> keyCache_;
    QList<CardMessageKey> failed_;
    MailSession* current_ = nullptr;
    QString currentId_;
    QString password_;
    QString sessionLogin_; // the user and password the current session logs in with
    QString refusedLogin_; // the last user and password the server refused
    QTimer wakeUp_;
    bool tryQueued_ = false;
    // A write failed: nothing is sent until the writes succeed again, tried at writeRetryAt_.
    bool writesBlocked_ = false;
    int writeFailures_ = 0;
    QDateTime writeRetryAt_;
    bool retryingLedger_ = false; // the writes owed are done but the ledger's, which is in flight
    bool withheld_ = false; // the current session's mail text was not sent: its record failed
    bool passwordWaitLogged_ = false;
};
