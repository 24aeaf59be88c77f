#pragma once

// Pages the simulated card with what a pager decoder prints: one decoder line in, at most one page
// out, written to the card the way `vorlix-card page` writes it (the card's memory is replaced whole,
// so the program can read the card at any time and never sees half a page).

#include "cardsim/SimCard.h"
#include "platform/Clock.h"
#include "tools/AcceptList.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

#include <chrono>
#include <deque>
#include <functional>

namespace feed {

class PagerFeed final {
public:
    using Notes = std::function<void(const QString&)>;

    // The network repeats a page a few times; the same address and text again within this time is
    // the same page.
    static constexpr std::chrono::seconds kRepeatWindow{60};

    // Pages are stamped with the clock's time. `notes` receives one line for each decoder line that
    // is skipped, each text that had to be cut and each page the card refused.
    PagerFeed(cardsim::Card& card, AcceptList accept, const Clock& clock, Notes notes);

    enum class Outcome { Paged, NotListed, Repeat, Skipped, Refused };
    Outcome takeLine(QStringView line, long long lineNumber);

    struct Counts {
        long long paged = 0, notListed = 0, repeats = 0, skipped = 0, refused = 0;
    };
    const Counts& counts() const { return counts_; }

    // The card's text of a page: what code page 932 cannot hold becomes "〓", and a text longer than
    // the card's 100 bytes is cut after the last whole character that fits. `cut` tells whether it was.
    static QByteArray cardText(const QString& text, bool* cut);

private:
    bool isRepeat(std::uint64_t address, const QString& text, const QDateTime& now);

    cardsim::Card& card_;
    AcceptList accept_;
    const Clock& clock_;
    Notes notes_;
    Counts counts_;
    // The pages taken in the last minute, by address and text, and the same in the order taken.
    QHash<QString, QDateTime> recent_;
    std::deque<std::pair<QDateTime, QString>> recentOrder_;
};

} // namespace feed
