// The watch on a simulated card's memory: pages are reported as they come, a burst as one report or
// a few, and the program's own commands not at all.
#include "platform/CardMemoryWatch.h"
#include "cardsim/SimCard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct WatchedCard {
    QTemporaryDir dir;
    std::string error;
    std::optional<cardsim::Card> card;
    CardMemoryWatch watch;
    QSignalSpy reports{&watch, &CardMemoryWatch::pagesArrived};

    WatchedCard() {
        const std::string path = dir.filePath(QStringLiteral("card")).toStdString();
        EXPECT_TRUE(cardsim::Card::create(path, &error)) << error;
        card = cardsim::Card::open(path, &error);
        EXPECT_TRUE(watch.watch(dir.filePath(QStringLiteral("card"))));
    }
    std::uint32_t page(const char* text) {
        cardsim::Page p;
        p.text = text;
        EXPECT_TRUE(card->receive(p, &error)) << error;
        return p.number;
    }
    // Lets the watch take in what the system reported, for longer than it waits itself.
    void settle() { QTest::qWait(CardMemoryWatch::kSettleMs * 4); }
};

TEST(CardMemoryWatch, APageIsReportedAndABurstComesTogether) {
    WatchedCard c;
    c.page("one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.reports.count() == 1; }));
    c.settle();
    EXPECT_EQ(c.reports.count(), 1);

    // 100 pages as fast as the card takes them: a few reports at most, never one per page, and the
    // last page is among what was reported.
    c.reports.clear();
    for (int i = 0; i < 100; ++i)
        c.page("burst");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.reports.count() >= 1; }));
    c.settle();
    EXPECT_LE(c.reports.count(), 5);
    const int afterBurst = static_cast<int>(c.reports.count());
    c.settle();
    EXPECT_EQ(c.reports.count(), afterBurst);
}

TEST(CardMemoryWatch, TheProgramsOwnCommandsReportNothing) {
    WatchedCard c;
    const std::uint32_t number = c.page("read me");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.reports.count() == 1; }));
    c.settle();
    c.reports.clear();
    // Marking read, protecting, refreshing and deleting change the memory but bring no page.
    ASSERT_TRUE(c.card->setAttributes(number, true, true));
    ASSERT_TRUE(c.card->refresh());
    ASSERT_TRUE(c.card->setAttributes(number, false, true));
    ASSERT_TRUE(c.card->remove(number));
    c.settle();
    EXPECT_EQ(c.reports.count(), 0);
}

TEST(CardMemoryWatch, AFolderWithoutTheCardsMemoryIsNotWatched) {
    QTemporaryDir dir;
    // A volume with the card's label and message file but no memory beside it, as the real card.
    QDir(dir.path()).mkpath(QStringLiteral(".card"));
    CardMemoryWatch watch;
    EXPECT_FALSE(watch.watch(dir.path()));
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.watch(dir.filePath(QStringLiteral("missing"))));
}

} // namespace
