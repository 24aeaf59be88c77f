#include "mail/MailForwarder.h"

#include "mail/MailRequest.h"
#include "mail/MailSession.h"
#include "platform/Clock.h"
#include "platform/Notices.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kCannotWrite = QStringLiteral(
    "送信待ちのメールを保存できません。メールの送信は続けますが、終了すると送信待ちのメールは失われます。");

QString timeText(const QDateTime& t) {
    return t.toString(Qt::ISODate);
}

// A login as it is compared, in memory only.
QString loginOf(const QString& user, const QString& password) {
    return user.trimmed() + u'\n' + password;
}

} // namespace

std::chrono::minutes MailForwarder::retryDelay(int failures) {
    static constexpr int kMinutes[] = {1, 2, 5, 10, 30};
    const int i = std::clamp(failures, 1, static_cast<int>(std::size(kMinutes))) - 1;
    return std::chrono::minutes(kMinutes[i]);
}

MailForwarder::MailForwarder(MailSettings settings, Notices& notices, const Clock& clock, QString dataFolder,
                             QString outboxFolder, MailDelivery delivery, QObject* parent)
    : QObject(parent), settings_(settings), notices_(notices), clock_(clock), addressBook_(dataFolder),
      composer_(settings, clock, dataFolder), delivery_(delivery), outbox_(outboxFolder),
      ledger_(QDir(outboxFolder).filePath(kLedgerFileName)),
      log_(QDir(outboxFolder).filePath(kLogFileName), clock) {
    const ForwardLedger::Status ledgerAtStart = ledger_.load();
    ledgerKnown_ = ledgerAtStart == ForwardLedger::Status::Read;
    if (ledgerAtStart == ForwardLedger::Status::Damaged)
        log_.write(QStringLiteral("the ledger %1 is damaged: no message on the card now is taken for new")
                       .arg(ledger_.path()));
    const Outbox::Loaded loaded = outbox_.load();
    for (const QString& name : loaded.damaged)
        log_.write(QStringLiteral("outbox file %1 is damaged: kept in failed/ and not sent").arg(name));
    for (const OutboxMail& mail : loaded.mails) {
        if (mail.textSentAt.isValid())
            log(mail, QStringLiteral("the last attempt lost its connection after the mail text, before the "
                                     "server's reply: sent again, it may arrive twice (RFC 1047)"));
        // A mail found waiting was tried before this start, or never: either way its box, if any,
        // was for that run.
        mails_.append({mail, !mail.attempts.isEmpty()});
    }
    failed_ = outbox_.failedMessages();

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

void MailForwarder::forwardNewMessage(const MessageRecord& message) {
    forwardUnlessKnown(message, CardMessageKey::of(message));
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
    for (const MessageRecord& m : onCard) {
        keys.append(CardMessageKey::of(m));
        if (ledgerKnown_)
            forwardUnlessKnown(m, keys.constLast());
    }
    ledgerKnown_ = true;
    QString error;
    if (!ledger_.record(keys, &error))
        cannotWrite(ledger_.path(), error);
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
    store(mail);
    log(mail, QStringLiteral("queued"));
    mails_.append({std::move(mail), false});
    emit waitingChanged(waitingCount());
    // Started from the event loop, so the check that found the page records it in the ledger first.
    scheduleNext();
}

void MailForwarder::store(const OutboxMail& mail) {
    QString error;
    if (!outbox_.save(mail, &error))
        cannotWrite(outbox_.folder(), error);
}

void MailForwarder::cannotWrite(const QString& what, const QString& error) {
    log_.write(QStringLiteral("cannot write %1: %2").arg(what, error));
    if (writeFailureShown_)
        return;
    writeFailureShown_ = true;
    notices_.notify(kCannotWrite + u"\n" + what, QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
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

bool MailForwarder::idle() const {
    if (current_ != nullptr || tryQueued_)
        return false;
    if (waitsForPassword())
        return true;
    const QDateTime now = clock_.now();
    return std::none_of(mails_.begin(), mails_.end(),
                        [&](const Entry& e) { return e.mail.nextAttempt <= now; });
}

void MailForwarder::scheduleNext() {
    if (current_ != nullptr || tryQueued_)
        return;
    if (mails_.isEmpty()) {
        wakeUp_.stop();
        return;
    }
    const QDateTime now = clock_.now();
    QDateTime due = mails_.front().mail.nextAttempt;
    for (const Entry& e : std::as_const(mails_))
        due = std::min(due, e.mail.nextAttempt);
    if (due <= now) {
        tryQueued_ = true;
        QMetaObject::invokeMethod(this, &MailForwarder::tryNext, Qt::QueuedConnection);
        return;
    }
    const auto wait = std::chrono::milliseconds(now.msecsTo(due));
    wakeUp_.start(std::min(wait, delivery_.wakeUpEvery));
}

void MailForwarder::tryNext() {
    tryQueued_ = false;
    if (current_ != nullptr)
        return;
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
    const QDateTime now = clock_.now();
    for (Entry& e : mails_)
        if (e.mail.nextAttempt <= now) {
            startSession(e);
            return;
        }
    scheduleNext();
}

void MailForwarder::startSession(Entry& entry) {
    currentId_ = entry.mail.id;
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
// that a restart after a connection lost at this point knows the server may have it.
QByteArray MailForwarder::textGoesOut() {
    for (Entry& e : mails_)
        if (e.mail.id == currentId_) {
            e.mail.textSentAt = clock_.now();
            store(e.mail);
            return e.mail.mailBytes;
        }
    return {};
}

// The mail leaves the queue for failed/, with the reason in the log; its page is not forwarded again.
void MailForwarder::keepInFailed(const OutboxMail& mail, const QString& why) {
    log(mail, why);
    QString error;
    if (!outbox_.moveToFailed(mail, &error))
        cannotWrite(outbox_.failedFolder(), error);
    failed_.append(mail.message);
}

void MailForwarder::sessionEnded() {
    const SmtpDialogue::Result result = current_->dialogue().result();
    const QString replyText = current_->dialogue().resultText();
    current_->deleteLater();
    current_ = nullptr;

    const auto it = std::find_if(mails_.begin(), mails_.end(),
                                 [this](const Entry& e) { return e.mail.id == currentId_; });
    if (it != mails_.end()) {
        Entry& e = *it;
        const QDateTime now = clock_.now();
        e.mail.attempts.append({now, replyText});
        // The text went out and no 250 came back: the server may have the mail all the same.
        const bool mayHaveIt = e.mail.textSentAt.isValid() && result != SmtpDialogue::Result::Delivered;
        e.mail.textSentAt = QDateTime();
        e.reported = true;
        bool leaves = true;
        switch (result) {
        case SmtpDialogue::Result::Delivered:
            log(e.mail, replyText + QStringLiteral(" -> delivered"));
            outbox_.remove(e.mail);
            break;
        case SmtpDialogue::Result::Permanent:
            keepInFailed(e.mail, replyText + QStringLiteral(" -> refused for good, kept in failed/"));
            break;
        case SmtpDialogue::Result::LoginRefused:
            refusedLogin_ = sessionLogin_;
            e.reported = false; // another password refused shows its box again
            log(e.mail, replyText + QStringLiteral(" -> login refused: waits for another password"));
            store(e.mail);
            leaves = false;
            break;
        case SmtpDialogue::Result::Open:
        case SmtpDialogue::Result::Transient: {
            const QDateTime next = now.addSecs(
                std::chrono::seconds(retryDelay(static_cast<int>(e.mail.attempts.size()))).count());
            if (next > e.mail.created.addSecs(retryHours() * 3600)) {
                keepInFailed(e.mail,
                             replyText + QStringLiteral(" -> tried for %1 hours: given up, kept in failed/")
                                             .arg(retryHours()));
                break;
            }
            e.mail.nextAttempt = next;
            log(e.mail,
                replyText + QStringLiteral(" -> next attempt at ") + timeText(next) +
                    (mayHaveIt ? QStringLiteral(", after the mail text: it may arrive twice (RFC 1047)")
                               : QString()));
            store(e.mail);
            leaves = false;
            break;
        }
        }
        if (leaves) {
            mails_.erase(it);
            emit waitingChanged(waitingCount());
        }
    }
    currentId_.clear();
    scheduleNext();
}
