#include "mail/MailForwarder.h"

#include "mail/MailRequest.h"
#include "mail/Outbox.h"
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

DeliveryQueue::Options queueOptions(const QString& outboxFolder, const MailSettings& settings,
                                    const MailDelivery& delivery) {
    DeliveryQueue::Options o;
    o.folder = outboxFolder;
    o.format = Outbox::format();
    o.saver = delivery.saver;
    o.retryHours = settings.MailRetryHours;
    o.wakeUpEvery = delivery.wakeUpEvery;
    o.cannotWriteBox = kCannotWrite;
    o.cannotWriteLog = QStringLiteral(": no mail is sent until it can be written");
    return o;
}

} // namespace

std::chrono::minutes MailForwarder::retryDelay(int failures) {
    return retryschedule::delayAfter(failures);
}

MailForwarder::MailForwarder(MailSettings settings, Notices& notices, const Clock& clock, QString dataFolder,
                             QString outboxFolder, MailDelivery delivery, QObject* parent)
    : QObject(parent), settings_(settings), notices_(notices), clock_(clock), addressBook_(dataFolder),
      composer_(settings, clock, dataFolder), delivery_(delivery),
      ledger_(QDir(outboxFolder).filePath(kLedgerFileName), delivery.saver ? *delivery.saver : FileSaver::system()),
      log_(QDir(outboxFolder).filePath(kLogFileName), clock),
      target_(settings_, notices, log_, delivery.port, delivery.limits),
      queue_(queueOptions(outboxFolder, settings_, delivery), clock, log_, notices) {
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
    connect(&queue_, &DeliveryQueue::waitingChanged, this, &MailForwarder::waitingChanged);
    queue_.load();
    // From here the ledger is written on the writer's thread (a check that finds a page does not
    // wait for its two saves), and a mail on disk whose page the ledger lacks has it entered.
    queue_.addTarget(target_, &ledger_);
}

MailForwarder::~MailForwarder() = default;

void MailForwarder::ForwardIfMail(const QString& messageText) {
    enqueue(messageText, CardMessageKey::ofText(messageText), false);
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
    if (ledger_.knows(key) || queue_.has(Outbox::kTarget, key))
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
// killed before that mail reaches the disk forwards the page at its next start. (The queue enters
// that page once the mail's file is on disk.) A failed write reaches the queue through the ledger's
// report.
void MailForwarder::recordExamined() {
    QList<CardMessageKey> keys = lastExamined_;
    keys.removeIf([this](const CardMessageKey& k) { return queue_.inMemoryOnly(Outbox::kTarget, k); });
    ledger_.record(keys, nullptr);
}

void MailForwarder::enqueue(const QString& messageText, const CardMessageKey& key, bool fromCard) {
    std::optional<mailrequest::MailRequest> request = mailrequest::mailRequestOf(messageText);
    if (!request)
        return;
    // The address is looked up now, so the forward keeps the address book as it was when the page
    // was found; an alias without an entry is sent to "None", which the server refuses.
    OutboxMail mail;
    mail.id = queue_.nextId();
    mail.created = clock_.now();
    mail.sender = settings_.MailAddress;
    mail.recipient = addressBook_.LookupAddress(request->alias);
    mail.alias = request->alias;
    mail.message = key;
    mail.mailBytes =
        composer_.MailBuffer(mail.recipient, request->MailBody, fromCard ? key : CardMessageKey{});
    mail.nextAttempt = mail.created;
    // The envelope goes into SMTP commands: an address that is not one mailbox never reaches them;
    // it goes to failed/ at once, with the reason, and one box.
    if (!OutboxMail::isSendableSender(mail.sender)) {
        queue_.refuse(Outbox::entryOf(mail), QStringLiteral("the sender is not one mailbox"));
        notices_.notify(QStringLiteral("設定のメールアドレスが正しくありません") + u'\n' + visible(settings_.MailAddress),
                        QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
        return;
    }
    if (!OutboxMail::isSendableRecipient(mail.recipient)) {
        queue_.refuse(Outbox::entryOf(mail), QStringLiteral("the recipient is not one mailbox"));
        notices_.notify(QStringLiteral("アドレス帳の「%1」のアドレスが正しくありません").arg(visible(mail.alias)) + u'\n' +
                            visible(mail.recipient),
                        QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
        return;
    }
    // Written on the writer's thread; it goes out once the writer reports it on disk (and then its
    // page is entered in the ledger).
    queue_.enqueue(Outbox::entryOf(mail));
}
