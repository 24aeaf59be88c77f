#pragma once

// Pages the simulated card with what a pager decoder prints: one decoder line in, at most one page
// out, written to the card the way `vorlix-card page` writes it (the card's memory is replaced whole,
// so the program can read the card at any time and never sees half a page).

#include "cardsim/SimCard.h"
#include "platform/Clock.h"
#include "tools/AcceptList.h"

#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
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
    // `now` in milliseconds since the epoch.
    bool isRepeat(std::uint64_t address, const QString& text, qint64 now);

    // A page as the repeat check knows it: its address and its text, and their hash, worked out
    // once (a page is looked up, then put in, and later taken out) with the process's random seed,
    // so that texts chosen to collide cannot be made to.
    struct RecentPage {
        RecentPage(std::uint64_t a, const QString& t)
            : address(a), text(t), hash(qHashMulti(QHashSeed::globalSeed(), a, t)) {}
        std::uint64_t address;
        QString text;
        size_t hash;
        friend bool operator==(const RecentPage& a, const RecentPage& b) {
            return a.hash == b.hash && a.address == b.address && a.text == b.text;
        }
        friend size_t qHash(const RecentPage& page, size_t) { return page.hash; } // seeded already
    };

    cardsim::Card& card_;
    AcceptList accept_;
    const Clock& clock_;
    Notes notes_;
    Counts counts_;
    // The pages taken in the last minute, by address and text, with the time each was taken
    // (milliseconds since the epoch), and the same in the order taken.
    QHash<RecentPage, qint64> recent_;
    std::deque<std::pair<qint64, RecentPage>> recentOrder_;
};

} // namespace feed
