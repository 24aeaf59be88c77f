#include "app/NewMessageCheck.h"

#include "card/CardCommandQueue.h"
#include "mail/MessageForwarder.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Sound.h"
#include "settings/Settings.h"
#include "store/MessageStore.h"

#include <QTimer>
#include <algorithm>
#include <span>

NewMessageCheck::NewMessageCheck(CardCommandQueue& commands, MessageStore& store, const Settings& settings,
                                 Clock& clock, MessageForwarder& forwarder, Sound& sound, Windows windows,
                                 QObject* parent)
    : QObject(parent), commands_(commands), store_(store), settings_(settings), clock_(clock),
      forwarder_(forwarder), sound_(sound), windows_(std::move(windows)) {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Precise, so that every tick falls in a minute of its own and no multiple of "Check" is passed over.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, &NewMessageCheck::Timer1_Timer);
}

void NewMessageCheck::start() {
    Timer1->start();
}

void NewMessageCheck::stop() {
    Timer1->stop();
}

void NewMessageCheck::Timer1_Timer() {
    if (windows_.showDateAndTime)
        windows_.showDateAndTime();
    tick();
}

void NewMessageCheck::rememberCard() {
    LastNewestNumber = store_.MessageTable.front().MessageNumber;
    rememberNumbersOnCard();
    forwarder_.cardAtStart(std::span(store_.MessageTable).first(messagesOnCard()));
}

size_t NewMessageCheck::messagesOnCard() const {
    return static_cast<size_t>(
        std::clamp<int>(store_.MessageCount, 0, static_cast<int>(store_.MessageTable.size())));
}

void NewMessageCheck::rememberNumbersOnCard() {
    knownNumbers_.clear();
    for (size_t p = 0; p < messagesOnCard(); ++p)
        knownNumbers_.push_back(store_.MessageTable[p].MessageNumber);
    std::sort(knownNumbers_.begin(), knownNumbers_.end());
}

bool NewMessageCheck::wasOnCard(qint32 number) const {
    return std::binary_search(knownNumbers_.begin(), knownNumbers_.end(), number);
}

bool NewMessageCheck::isCheckMinute(int minute, qint16 check) {
    // The interval divides the minute; a "Check" of 0 or less would divide by nothing sensible and
    // counts as 1, a check every minute.
    const int every = check <= 0 ? 1 : check;
    return minute % every == 0;
}

void NewMessageCheck::tick() {
    if (isCheckMinute(clock_.now().time().minute(), settings_.Check))
        CheckNewMessages();
}

void NewMessageCheck::CheckNewMessages() {
    if (running_)
        return;
    running_ = true;
    qCDebug(lcCheck) << "check: reading the card";
    // 1. The card brings its message file up to date.
    commands_.refreshFile();
    // 2. Read it (with a refresh of its own first). Without the card's volume the program is ending.
    if (!store_.LoadCardMessages([this] { examineReading(); }))
        running_ = false;
}

void NewMessageCheck::examineReading() {
    // 3. The newest message is still the one remembered: nothing is new.
    const auto& table = store_.MessageTable;
    if (table.front().MessageNumber == LastNewestNumber) {
        qCDebug(lcCheck) << "check: nothing new, newest" << LastNewestNumber;
        rememberNumbersOnCard();
        forwarder_.cardExamined(std::span(table).first(messagesOnCard()));
        running_ = false;
        return;
    }

    // 4. New are the messages whose number was not on the card at the last reading (the previous
    // check, or start-up), newest first from position 0 until the first known one. Walking until
    // LastNewestNumber alone would take every message for new once that message has been deleted,
    // and forward and announce old mail requests again.
    std::vector<size_t> fresh;
    for (size_t p = 0; p < messagesOnCard(); ++p) {
        if (wasOnCard(table[p].MessageNumber))
            break;
        fresh.push_back(p);
    }
    rememberNumbersOnCard();
    qCDebug(lcCheck) << "check:" << fresh.size() << "new of" << messagesOnCard() << "on the card, newest"
                     << table.front().MessageNumber;
    // Mail forwarding is told of every message examined: it keeps them in its ledger, so that a
    // restart forwards nothing twice, and forwards any it has never seen (numbers repeat once the
    // card has been cleared).
    for (size_t p : fresh)
        forwarder_.forwardNewMessage(table[p]);
    forwarder_.cardExamined(std::span(table).first(messagesOnCard()));
    if (fresh.empty()) {
        running_ = false;
        return;
    }
    // The newest number remembered is the one of the reading examined here: a reading that comes in
    // before the check ends (a channel click) may hold a later page, which is then still new at the
    // next check instead of being taken for one already seen.
    const qint32 newestExamined = table.front().MessageNumber;

    // 5. The list of the current channel, rebuilt from this reading (the card is read once per
    // check); the check goes on when it is filled.
    if (windows_.refreshMessageList)
        windows_.refreshMessageList(
            [this, newestExamined, arrivals = static_cast<int>(fresh.size())] { finishCheck(newestExamined, arrivals); });
    else
        finishCheck(newestExamined, static_cast<int>(fresh.size()));
}

void NewMessageCheck::finishCheck(qint32 newestExamined, int arrivals) {
    emit messagesArrived(arrivals, newestExamined);
    // 6. The announcement: the sound, and the dialog once it has ended. The sound plays on while the
    // window thread goes on with the mail session, the outbox and the card; the check itself is over.
    if (settings_.Alarm == 1)
        PlayArrivalSound([this] {
            if (windows_.announceArrival)
                windows_.announceArrival();
        });
    // 7. The newest message of this check. Set now, not when the sound ends: a check that runs while
    // it still sounds must not take this check's pages for new again.
    LastNewestNumber = newestExamined;
    running_ = false;
}

void NewMessageCheck::PlayArrivalSound(std::function<void()> ended) {
    sound_.playWaveFile(kArrivalSound, this, [ended = std::move(ended)](Sound::Outcome) {
        if (ended)
            ended();
    });
}
