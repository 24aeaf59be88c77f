#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class CardCommandQueue;
class Clock;
class MessageForwarder;
class MessageStore;
class Settings;
class Sound;
class QTimer;

// The new-message check: the card receives pages by itself and the program learns of them by
// polling. Every minute its timer Timer1 ticks, and when the minute is a multiple of "Check" the
// card's messages are read again; each new one goes to mail forwarding, the list is refreshed and,
// with "Alarm" 1, the arrival is announced with a sound and a dialog. The windows only show what the
// check reports to them.
class NewMessageCheck final : public QObject {
    Q_OBJECT
public:
    // What the check asks of the windows: rebuilding the message list of the current channel from
    // the check's reading (the current channel's filter, FillMessageList), showing the announcement
    // without blocking, and showing the date and time at each tick.
    struct Windows {
        // Runs its argument when the list is filled.
        std::function<void(std::function<void()>)> refreshMessageList;
        std::function<void()> announceArrival;
        std::function<void()> showDateAndTime;
    };

    static constexpr int kTimerInterval = 60000; // Timer1 ticks once a minute

    static inline const QString kArrivalSound = QStringLiteral("arrive3.wav");

    NewMessageCheck(CardCommandQueue& commands, MessageStore& store, const Settings& settings, Clock& clock,
                    MessageForwarder& forwarder, Sound& sound, Windows windows, QObject* parent = nullptr);

    // Start-up, once the card has been read: the newest message and the messages on the card now
    // are known, none of them will be taken for new.
    void rememberCard();

    // The end of start-up: Timer1 starts ticking every 60000 ms. The shutdown stops it.
    void start();
    void stop();

    // The tick of Timer1: the date and time shown, then CheckNewMessages when the minute of the
    // clock is a multiple of "Check".
    void Timer1_Timer();
    // The check's part of the tick.
    void tick();

    // Whether a check runs at this minute of the hour (0 to 59). A "Check" of 0 or less counts as 1,
    // a check every minute; 60 or more, once an hour at minute 0.
    static bool isCheckMinute(int minute, qint16 check);

    // Reads the card again and hands on what is new. Also run at once from the menu and the toolbar.
    // The card's commands and readings go through the card queue; the check goes on as each result
    // arrives. A check asked for while one is under way is the same check: nothing more is asked.
    void CheckNewMessages();
    // Whether a check is under way.
    bool running() const { return running_; }

    // Plays the arrival sound; `ended` runs once it has ended (at once without a sound device). The
    // window thread goes on meanwhile.
    void PlayArrivalSound(std::function<void()> ended = {});

    // The MessageNumber of the newest message as of start-up or the last check that found new ones.
    qint32 LastNewestNumber = 0;

    QTimer* Timer1 = nullptr;

signals:
    // A check found `count` new messages, the newest numbered `newest`, and the list shows them; sent
    // whatever "Alarm" says, never for the messages on the card at start-up.
    void messagesArrived(int count, qint32 newest);

private:
    // The messages on the card: the first MessageCount entries of the table.
    size_t messagesOnCard() const;
    void rememberNumbersOnCard();
    bool wasOnCard(qint32 number) const;
    // Steps 3 to 7, once the check's reading is in.
    void examineReading();
    void finishCheck(qint32 newestExamined, int arrivals);

    CardCommandQueue& commands_;
    MessageStore& store_;
    const Settings& settings_;
    Clock& clock_;
    MessageForwarder& forwarder_;
    Sound& sound_;
    Windows windows_;
    std::vector<qint32> knownNumbers_; // sorted: the numbers on the card at the last reading
    bool running_ = false;
};
