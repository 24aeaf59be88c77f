#include "mail/MailForwarder.h"

#include "mail/MailRequest.h"
#include "mail/MailSession.h"
#include "outbox/RetrySchedule.h"
#include "platform/Clock.h"
#include "platform/FileSaver.h"
#include "platform/FileWriter.h"
#include "platform/Notices.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kCannotWrite = QStringLiteral("送信記録を保存できないため、メールを送らずに待っています: ");
const QString kLedgerDamaged =
    QStringLiteral("転送の記録が壊れているため、いまカードにあるメッセージは転送済みとして扱います: ");

// An address as a box shows it: control characters as their pictures, a long one cut.
QString visible(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7F)
            c = QChar(char16_t(0x2421));
    return text.size() > 120 ? text.left(120) + u'…' : text;
}

// A message of the card, as against a text handed to ForwardIfMail: its key has the card's time
// (a text's key has the time of no day, and keys written before that had none).
bool isCardKey(const CardMessageKey& key) {
    static const QString kNoTime = CardMessageKey::ofText(QString()).time;
    return !key.time.trimmed().isEmpty() && key.time != kNoTime;
}

QString timeText(const QDateTime& t) {
    return t.toString(Qt::ISODate);
}

// A login as it is compared, in memory only.
QString loginOf(const QString& user, const QString& password) {
    return user.trimmed() + u'\n' + password;
}

} // namespace

std::chrono::minutes MailForwarder::retryDelay(int failures) {
    return retryschedule::delayAfter(failures);
}

MailForwarder::MailForwarder(MailSettings settings, Notices& notices, const Clock& clock, QString dataFolder,
                             QString outboxFolder, MailDelivery delivery, QObject* parent)
    : QObject(parent), settings_(settings), notices_(notices), clock_(clock), addressBook_(dataFolder),
      composer_(settings, clock, dataFolder), delivery_(delivery),
      outbox_(outboxFolder, delivery.saver ? *delivery.saver : FileSaver::system()),
      ledger_(QDir(outboxFolder).filePath(kLedgerFileName), delivery.saver ? *delivery.saver : FileSaver::system()),
      log_(QDir(outboxFolder).filePath(kLogFileName), clock) {
    const ForwardLedger::Status ledgerAtStart = ledger_.load();
    ledgerKnown_ = ledgerAtStart == ForwardLedger::Status::Read || ledgerAtStart == ForwardLedger::Status::FellBack;
    if (ledgerAtStart == ForwardLedger::Status::FellBack)
        log_.write(QStringLiteral("the ledger %1 cannot be read (%2): its previous generation is used")
                       .arg(ledger_.path(), ledger_.damage()));
    if (ledgerAtStart == ForwardLedger::Status::Damaged) {
        log_.write(QStringLiteral("the ledger %1 and its previous generation are damaged (%2): no message on the "
                                  "card now is taken for new")
                       .arg(ledger_.path(), ledger_.damage()));
        notices_.notify(kLedgerDamaged + ledger_.path(), QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
    }
    const Outbox::Loaded loaded = outbox_.load();
    for (const Outbox::Damaged& d : loaded.damaged)
        log_.write(QStringLiteral("outbox file %1 is damaged (%2): kept in failed/ and not sent").arg(d.name, d.why));
    for (const OutboxMail& mail : loaded.mails) {
        if (mail.textSentAt.isValid())
            log(mail, QStringLiteral("the last attempt lost its connection after the mail text, before the "
                                     "server's reply: sent again, it may arrive twice (RFC 1047)"));
        // A mail found waiting was tried before this start, or never: either way its box, if any,
        // was for that run.
        mails_.append({mail, !mail.attempts.isEmpty()});
    }
    failed_ = outbox_.failedMessages();
    // A mail on disk whose page the ledger lacks (the program ended between the two writes) is
    // entered now, so that it goes out and its page is known for sent.
    for (const Entry& e : std::as_const(mails_))
        if (isCardKey(e.mail.message) && !ledger_.recordedOnDisk(e.mail.message))
            rememberInLedger(e.mail.message);
    // From here the ledger is written on the writer's thread: a check that finds a page does not
    // wait for its two saves. Sending still waits for the ledger on disk (canSend()).
    ledger_.writeOn(FileWriter::shared(), [this](bool ok, const QString& error) { ledgerWritten(ok, error); });

    wakeUp_.setSingleShot(true);
    connect(&wakeUp_, &QTimer::timeout, this, &MailForwarder::tryNext);
    scheduleNext();
}

MailForwarder::~MailForwarder() {
    delete current_;
}

qint64 MailForwarder::retryHours() const {
    // A value that would give up at once is not what anyone means: it counts as the default.
    return settings_.MailRetryHours > 0 ? settings_.MailRetryHours : MailSettings::kDefaultRetryHours;
}

void MailForwarder::ForwardIfMail(const QString& messageText) {
    enqueue(messageText, CardMessageKey::ofText(messageText), false);
}

bool MailForwarder::inOutbox(const CardMessageKey& key) const {
    return std::any_of(mails_.begin(), mails_.end(), [&](const Entry& e) { return e.mail.message == key; }) ||
           failed_.contains(key);
}

MailForwarder::Entry* MailForwarder::entryOf(const QString& id) {
    for (Entry& e : mails_)
        if (e.mail.id == id)
            return &e;
    return nullptr;
}

void MailForwarder::forwardNewMessage(const MessageRecord& message) {
    forwardUnlessKnown(message, keyOf(message));
}

// A message's key is worked out (a SHA-256 of its text) once: the check reads the whole card every
// time, and the same message at the same number, with the same time and text, has the same key.
CardMessageKey MailForwarder::keyOf(const MessageRecord& m) {
    const auto it = keyCache_.constFind(m.MessageNumber);
    if (it != keyCache_.cend() && it->year == m.Year && it->month == m.Month && it->day == m.Day &&
        it->hour == m.Hour && it->minute == m.Minute && it->text == m.Text)
        return it->key;
    const CardMessageKey key = CardMessageKey::of(m);
    keyCache_.insert(m.MessageNumber, {m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Text, key});
    return key;
}

void MailForwarder::forwardUnlessKnown(const MessageRecord& message, const CardMessageKey& key) {
    if (ledger_.knows(key) || inOutbox(key))
        return;
    enqueue(message.Text, key, true);
}

void MailForwarder::cardAtStart(std::span<const MessageRecord> onCard) {
    cardExamined(onCard);
}

void MailForwarder::cardExamined(std::span<const MessageRecord> onCard) {
    // A message the ledger does not know is new, whatever its number: numbers start again at 1 once
    // the card has been cleared, so the check's own test by number can take a new page for one it
    // has seen. At the very first start, and over a damaged ledger, what is on the card is old.
    QList<CardMessageKey> keys;
    keys.reserve(static_cast<qsizetype>(onCard.size()));
    QHash<qint32, KnownKey> seen;
    seen.reserve(static_cast<qsizetype>(onCard.size()));
    for (const MessageRecord& m : onCard) {
        keys.append(keyOf(m));
        seen.insert(m.MessageNumber, keyCache_.value(m.MessageNumber));
        if (ledgerKnown_)
            forwardUnlessKnown(m, keys.constLast());
    }
    // Only the messages of this reading are kept: the cache never outgrows the card.
    keyCache_ = std::move(seen);
    ledgerKnown_ = true;
    lastExamined_ = std::move(keys);
    recordExamined();
}

// The ledger takes in the card as last read, but not a page whose mail is only in memory: a program
// killed before that mail reaches the disk forwards the page at its next start.
void MailForwarder::recordExamined() {
    QList<CardMessageKey> keys = lastExamined_;
    keys.removeIf([this](const CardMessageKey& k) {
        return std::any_of(mails_.begin(), mails_.end(),
                           [&](const Entry& e) { return !e.onDisk && e.mail.message == k; });
    });
    QString error;
    if (!ledger_.record(keys, &error))
        writeFailed(ledger_.path(), error);
}

void MailForwarder::rememberInLedger(const CardMessageKey& key) {
    QString error;
    if (!ledger_.add(key, &error))
        writeFailed(ledger_.path(), error);
}

void MailForwarder::enqueue(const QString& messageText, const CardMessageKey& key, bool fromCard) {
    std::optional<mailrequest::MailRequest> request = mailrequest::mailRequestOf(messageText);
    if (!request)
        return;
    // The address is looked up now, so the forward keeps the address book as it was when the page
    // was found; an alias without an entry is sent to "None", which the server refuses.
    OutboxMail mail;
    mail.id = outbox_.nextId();
    mail.created = clock_.now();
    mail.sender = settings_.MailAddress;
    mail.recipient = addressBook_.LookupAddress(request->alias);
    mail.alias = request->alias;
    mail.message = key;
    mail.mailBytes =
        composer_.MailBuffer(mail.recipient, request->MailBody, fromCard ? key : CardMessageKey{});
    mail.nextAttempt = mail.created;
    // The envelope goes into SMTP commands: an address that is not one mailbox never reaches them.
    if (!OutboxMail::isSendableSender(mail.sender)) {
        refuseEnvelope(std::move(mail), QStringLiteral("the sender is not one mailbox"),
                       QStringLiteral("設定のメールアドレスが正しくありません") + u'\n' + visible(settings_.MailAddress));
        return;
    }
    if (!OutboxMail::isSendableRecipient(mail.recipient)) {
        const QString box = QStringLiteral("アドレス帳の「%1」のアドレスが正しくありません").arg(visible(mail.alias)) +
                            u'\n' + visible(mail.recipient);
        refuseEnvelope(std::move(mail), QStringLiteral("the recipient is not one mailbox"), box);
        return;
    }
    mails_.append({std::move(mail), false});
    Entry& e = mails_.back();
    e.onDisk = false;
    if (persist(e)) {
        log(e.mail, QStringLiteral("queued"));
        if (isCardKey(key))
            rememberInLedger(key);
    } else {
        log(e.mail, QStringLiteral("queued in memory: its file cannot be written, it is not sent until it is"));
    }
    emit waitingChanged(waitingCount());
    // Started from the event loop, so the check that found the page records it in the ledger first.
    scheduleNext();
}

// A mail whose envelope cannot be sent goes to failed/ at once, with the reason, and one box.
void MailForwarder::refuseEnvelope(OutboxMail mail, const QString& why, const QString& box) {
    mail.attempts.append({clock_.now(), why});
    log(mail, why + QStringLiteral(" -> not sent, kept in failed/"));
    QString error;
    if (!outbox_.moveToFailed(mail, &error))
        log_.write(QStringLiteral("cannot write %1: %2").arg(outbox_.failedFolder(), error));
    failed_.append(mail.message);
    notices_.notify(box, QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
}

bool MailForwarder::persist(Entry& entry) {
    QString error;
    if (!outbox_.save(entry.mail, &error)) {
        entry.diskCurrent = false;
        writeFailed(outbox_.pathOf(entry.mail.id), error);
        return false;
    }
    entry.onDisk = true;
    entry.diskCurrent = true;
    return true;
}

// The first failed write stops the sending: one line in the log, one box; the writes are tried
// again on the retry schedule.
void MailForwarder::writeFailed(const QString& what, const QString& error) {
    if (writesBlocked_)
        return;
    writesBlocked_ = true;
    writeFailures_ = 1;
    writeRetryAt_ = clock_.now().addSecs(std::chrono::seconds(retryDelay(writeFailures_)).count());
    log_.write(QStringLiteral("cannot write %1: %2: no mail is sent until it can be written").arg(what, error));
    notices_.notify(kCannotWrite + what + QStringLiteral(": ") + error, QStringLiteral("Vorlix"),
                    Prompts::Icon::Exclamation);
}

// Every write that is owed, in arrival order, then the ledger; sending resumes when all succeed.
void MailForwarder::retryWrites() {
    bool allWritten = true;
    QString firstError;
    for (auto it = mails_.begin(); it != mails_.end();) {
        Entry& e = *it;
        QString error;
        bool done = true;
        if (e.leaving == Entry::Leaving::Delivered) {
            done = outbox_.remove(e.mail, &error);
        } else if (e.leaving == Entry::Leaving::ToFailed) {
            done = outbox_.moveToFailed(e.mail, &error);
        } else if (!e.diskCurrent) {
            done = outbox_.save(e.mail, &error);
            if (done) {
                e.onDisk = e.diskCurrent = true;
                if (isCardKey(e.mail.message))
                    ledger_.add(e.mail.message, nullptr);
            }
        }
        if (!done) {
            allWritten = false;
            if (firstError.isEmpty())
                firstError = error;
            ++it;
            continue;
        }
        if (e.leaving != Entry::Leaving::No) {
            it = mails_.erase(it);
            emit waitingChanged(waitingCount());
        } else {
            ++it;
        }
    }
    if (allWritten) {
        recordExamined();
        QString error;
        if (!ledger_.writeAgain(&error)) {
            allWritten = false;
            firstError = error;
        } else if (ledger_.writing()) {
            // Sending resumes when the writer reports the ledger written (ledgerWritten()).
            retryingLedger_ = true;
            return;
        }
    }
    if (!allWritten) {
        ++writeFailures_;
        writeRetryAt_ = clock_.now().addSecs(std::chrono::seconds(retryDelay(writeFailures_)).count());
        return;
    }
    writesBlocked_ = false;
    writeFailures_ = 0;
    log_.resume();
    log_.write(QStringLiteral("the outbox and the ledger are written again: sending resumes"));
}

void MailForwarder::ledgerWritten(bool ok, const QString& error) {
    if (!ok) {
        if (std::exchange(retryingLedger_, false)) {
            ++writeFailures_;
            writeRetryAt_ = clock_.now().addSecs(std::chrono::seconds(retryDelay(writeFailures_)).count());
        } else {
            writeFailed(ledger_.path(), error);
        }
    } else if (retryingLedger_ && !ledger_.writing()) {
        retryingLedger_ = false;
        if (writesBlocked_)
            retryWrites();
    }
    // The ledger on disk may now hold a page whose mail waited for it.
    scheduleNext();
}

void MailForwarder::log(const OutboxMail& mail, const QString& what) {
    log_.write(QStringLiteral("%1 alias=%2 to=%3 page=\"%4\": %5")
                   .arg(mail.id, mail.alias, mail.recipient, mail.message.text(), what));
}

void MailForwarder::setPassword(QString password) {
    password_ = std::move(password);
    scheduleNext();
}

// A login without its password would only be refused, and a password the server refused would be
// refused again: the mail waits until the user gives one (at start, or in 詳細…).
bool MailForwarder::waitsForPassword() const {
    if (settings_.MailUser.trimmed().isEmpty())
        return false;
    return password_.isEmpty() || loginOf(settings_.MailUser, password_) == refusedLogin_;
}

// A mail goes out only when its file is on disk as it stands, and the ledger on disk has its page.
bool MailForwarder::canSend(const Entry& entry) const {
    return !writesBlocked_ && entry.onDisk && entry.diskCurrent && entry.leaving == Entry::Leaving::No &&
           (!isCardKey(entry.mail.message) || ledger_.recordedOnDisk(entry.mail.message));
}

bool MailForwarder::idle() const {
    if (current_ != nullptr || tryQueued_ || ledger_.writing())
        return false;
    const QDateTime now = clock_.now();
    if (writesBlocked_)
        return writeRetryAt_ > now;
    if (waitsForPassword())
        return true;
    return std::none_of(mails_.begin(), mails_.end(),
                        [&](const Entry& e) { return canSend(e) && e.mail.nextAttempt <= now; });
}

void MailForwarder::scheduleNext() {
    if (current_ != nullptr || tryQueued_)
        return;
    const QDateTime now = clock_.now();
    std::optional<QDateTime> due;
    if (writesBlocked_ && retryingLedger_)
        return; // the ledger's report goes on
    if (writesBlocked_)
        due = writeRetryAt_;
    else
        for (const Entry& e : std::as_const(mails_))
            if (canSend(e) && (!due || e.mail.nextAttempt < *due))
                due = e.mail.nextAttempt;
    if (!due) {
        wakeUp_.stop();
        return;
    }
    if (*due <= now) {
        tryQueued_ = true;
        QMetaObject::invokeMethod(this, &MailForwarder::tryNext, Qt::QueuedConnection);
        return;
    }
    const auto wait = std::chrono::milliseconds(now.msecsTo(*due));
    wakeUp_.start(std::min(wait, delivery_.wakeUpEvery));
}

void MailForwarder::tryNext() {
    tryQueued_ = false;
    if (current_ != nullptr)
        return;
    const QDateTime now = clock_.now();
    if (writesBlocked_) {
        if (writeRetryAt_ <= now)
            retryWrites();
        if (writesBlocked_) {
            scheduleNext();
            return;
        }
    }
    if (waitsForPassword() && !mails_.isEmpty()) {
        if (!passwordWaitLogged_)
            log_.write(QStringLiteral("waiting for the password of %1: nothing is sent until it is given")
                           .arg(settings_.MailUser.trimmed()));
        passwordWaitLogged_ = true;
        // Looked at again now and then: the login may also be taken away in 詳細….
        wakeUp_.start(delivery_.wakeUpEvery);
        return;
    }
    passwordWaitLogged_ = false;
    for (Entry& e : mails_)
        if (canSend(e) && e.mail.nextAttempt <= now) {
            startSession(e);
            return;
        }
    scheduleNext();
}

void MailForwarder::startSession(Entry& entry) {
    currentId_ = entry.mail.id;
    withheld_ = false;
    SmtpDialogue dialogue({entry.mail.sender, entry.mail.recipient}, [this] { return textGoesOut(); },
                          delivery_.limits, SmtpDialogue::securityOf(settings_.MailSecurity),
                          {settings_.MailUser.trimmed(), password_});
    // "MailPort" when the settings give one, else the port the forwarder was built with.
    const quint16 port = settings_.MailPort > 0 && settings_.MailPort <= 65535
                             ? static_cast<quint16>(settings_.MailPort)
                             : delivery_.port;
    sessionLogin_ = loginOf(settings_.MailUser, password_);
    current_ = new MailSession(settings_.Server, port, std::move(dialogue), notices_, this);
    current_->setReportsFailure(!entry.reported);
    connect(current_, &MailSession::ended, this, &MailForwarder::sessionEnded);
    current_->StartMailSession();
}

// The server has accepted DATA: the mail is marked as on its way before its text goes out, so
// that a restart after a connection lost at this point knows the server may have it. When that mark
// cannot be written, the text does not go out.
std::optional<QByteArray> MailForwarder::textGoesOut() {
    Entry* e = entryOf(currentId_);
    if (e == nullptr || !canSend(*e)) {
        withheld_ = true;
        return std::nullopt;
    }
    e->mail.textSentAt = clock_.now();
    if (!persist(*e)) {
        e->mail.textSentAt = QDateTime();
        withheld_ = true;
        return std::nullopt;
    }
    return e->mail.mailBytes;
}

// The mail leaves the queue for failed/, with the reason in the log; its page is not forwarded again.
void MailForwarder::keepInFailed(Entry& entry, const QString& why) {
    log(entry.mail, why);
    entry.leaving = Entry::Leaving::ToFailed;
    leaveOutbox(entry);
}

// The file of a mail that leaves goes (to failed/, or away once delivered); a failure to do so keeps
// the mail in memory, never sent again, and is tried again with the other writes.
void MailForwarder::leaveOutbox(Entry& entry) {
    QString error;
    const bool done = entry.leaving == Entry::Leaving::ToFailed ? outbox_.moveToFailed(entry.mail, &error)
                                                                 : outbox_.remove(entry.mail, &error);
    if (entry.leaving == Entry::Leaving::ToFailed)
        failed_.append(entry.mail.message);
    if (!done) {
        writeFailed(entry.leaving == Entry::Leaving::ToFailed ? outbox_.failedFolder() : outbox_.pathOf(entry.mail.id),
                    error);
        return;
    }
    const QString id = entry.mail.id;
    mails_.removeIf([&id](const Entry& e) { return e.mail.id == id; });
    emit waitingChanged(waitingCount());
}

void MailForwarder::sessionEnded() {
    const SmtpDialogue::Result result = current_->dialogue().result();
    const QString replyText = current_->dialogue().resultText();
    current_->deleteLater();
    current_ = nullptr;

    if (Entry* found = entryOf(currentId_)) {
        Entry& e = *found;
        const QDateTime now = clock_.now();
        if (withheld_) {
            // Nothing of the mail went out: not an attempt. It waits for the writes.
            log(e.mail, replyText + QStringLiteral(" -> waits until its record can be written"));
        } else {
            e.mail.attempts.append({now, replyText});
            // The text went out and no 250 came back: the server may have the mail all the same.
            const bool mayHaveIt = e.mail.textSentAt.isValid() && result != SmtpDialogue::Result::Delivered;
            e.mail.textSentAt = QDateTime();
            e.reported = true;
            switch (result) {
            case SmtpDialogue::Result::Delivered:
                log(e.mail, replyText + QStringLiteral(" -> delivered"));
                e.leaving = Entry::Leaving::Delivered;
                leaveOutbox(e);
                break;
            case SmtpDialogue::Result::Permanent:
                keepInFailed(e, replyText + QStringLiteral(" -> refused for good, kept in failed/"));
                break;
            case SmtpDialogue::Result::LoginRefused:
                refusedLogin_ = sessionLogin_;
                e.reported = false; // another password refused shows its box again
                log(e.mail, replyText + QStringLiteral(" -> login refused: waits for another password"));
                persist(e);
                break;
            case SmtpDialogue::Result::Open:
            case SmtpDialogue::Result::Transient: {
                const std::optional<QDateTime> nextTry = retryschedule::nextTry(
                    e.mail.created, now, static_cast<int>(e.mail.attempts.size()), settings_.MailRetryHours);
                if (!nextTry) {
                    keepInFailed(e, replyText + QStringLiteral(" -> tried for %1 hours: given up, kept in failed/")
                                                    .arg(retryHours()));
                    break;
                }
                const QDateTime next = *nextTry;
                e.mail.nextAttempt = next;
                log(e.mail,
                    replyText + QStringLiteral(" -> next attempt at ") + timeText(next) +
                        (mayHaveIt ? QStringLiteral(", after the mail text: it may arrive twice (RFC 1047)")
                                   : QString()));
                persist(e);
                break;
            }
            }
        }
    }
    currentId_.clear();
    withheld_ = false;
    scheduleNext();
}
