#pragma once

#include "CardObjects.h"
#include "FakeClock.h"

#include <QDateTime>
#include <string>
#include <vector>

// A simulated card in a temporary folder on drive D, with the program's card objects over it: the
// driver opened and the command buffers allocated, as after start-up, and the card queue whose
// thread carries out the commands. The clock is a fake one, so the card's pauses take no time.
struct SimCardRig final : CardObjects<FakeClock> {
    struct Page {
        QString text;
        quint8 state = 0x80;
        char callType = 'A';
        QDateTime at = QDateTime(QDate(2026, 12, 20), QTime(9, 5));
    };

    SimCardRig();
    ~SimCardRig();

    // Pages arrive on the card, oldest first; returns their numbers. MESSAGE.DAT is then brought up
    // to date and the request log emptied, so a test sees only what the program sends.
    std::vector<qint32> receive(const std::vector<Page>& pages);

    // The pager commands the card received since the log was last emptied, in order, written as
    // "refresh", "delete 7" and "attributes 7 protect=1 read=0". The refresh and delete commands
    // carry the flags of the last attribute command, which say nothing of them and are left out.
    std::vector<std::string> commands() const;
    void clearLog();

    // Lets the window thread take in every result of the card queue: returns when each sequence
    // asked for has ended and been reported (false after 30 s).
    bool settle();
};

// Takes in every result of a card queue (see SimCardRig::settle).
bool settleQueue(CardCommandQueue& queue);

std::string attributes(qint32 number, int protect, int read);
std::string deletion(qint32 number);
inline const std::string kRefresh = "refresh";
