#include "HistoryFixtures.h"

#include "history/SearchFold.h"

#include <QFile>
#include <sqlite3.h>

namespace {

QDateTime at(int day, int hour, int minute) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute)); }

TEST(HistoryRecording, KeepsEachPageOnceAndFollowsItsStateAcrossReadings) {
    ArchiveFixture f;
    // The card lists newest first.
    std::vector<MessageRecord> card{cardPage(12, QStringLiteral("二通目"), at(2, 10, 0)),
                                    cardPage(11, QStringLiteral("一通目"), at(1, 9, 0))};
    auto r = f.archive.recordReading(f.card(), card, 1000);
    EXPECT_EQ(r.status, HistoryArchive::Status::Ok);
    EXPECT_EQ(r.added, 2);
    // The same reading again, in this connection and in a new one, adds nothing.
    EXPECT_EQ(f.archive.recordReading(f.card(), card, 1060).added, 0);
    {
        HistoryArchive second;
        ASSERT_EQ(second.open(f.path()).status, HistoryArchive::Status::Ok);
        EXPECT_EQ(second.recordReading(f.card(), card, 1120).added, 0);
    }
    // Read and protected on the card; a new page arrives; number 11 is deleted from the card.
    card[0].State = MessageState::ProtectedRead;
    card[1].State = MessageState::Read;
    r = f.archive.recordReading(f.card(), card, 1200);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.changed, 2);
    card.insert(card.begin(), cardPage(13, QStringLiteral("三通目"), at(3, 8, 0)));
    card.pop_back();
    r = f.archive.recordReading(f.card(), card, 1300);
    EXPECT_EQ(r.added, 1);

    const auto pages = f.all();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].number, 13); // newest first
    EXPECT_EQ(pages[0].firstRead, 1300);
    EXPECT_EQ(pages[1].number, 12);
    EXPECT_EQ(pages[1].state, MessageState::ProtectedRead);
    EXPECT_EQ(pages[1].firstRead, 1000);
    EXPECT_TRUE(pages[1].onCard);
    EXPECT_EQ(pages[2].number, 11);
    EXPECT_EQ(pages[2].state, MessageState::Read);
    EXPECT_FALSE(pages[2].onCard);
    EXPECT_EQ(pages[2].folder, f.card());
    EXPECT_EQ(pages[2].dateTime(), at(1, 9, 0));
}

TEST(HistoryRecording, ACardClearedAndPagedAgainGivesNewPagesUnderRepeatedNumbers) {
    ArchiveFixture f;
    f.archive.recordReading(f.card(), {cardPage(1, QStringLiteral("会議は十時"), at(1, 9, 0)),
                                       cardPage(2, QStringLiteral("了解"), at(1, 9, 30))}, 1000);
    // Cleared: the old pages are gone from the card, then pages come under numbers 1 and 2 again:
    // one with another text, one at another time, and one exactly as before (the same page).
    f.archive.recordReading(f.card(), {}, 1100);
    const auto r = f.archive.recordReading(f.card(), {cardPage(1, QStringLiteral("会議は十一時"), at(1, 9, 0)),
                                                      cardPage(2, QStringLiteral("了解"), at(4, 9, 30))}, 1200);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(f.archive.recordReading(f.card(), {cardPage(1, QStringLiteral("会議は十時"), at(1, 9, 0))}, 1300).added, 0);
    EXPECT_EQ(f.archive.pageCount(), 4);
}

TEST(HistoryRecording, PagesOfOneMinuteBeyondItsSlotsAreAllKeptInOrder) {
    ArchiveFixture f;
    std::vector<MessageRecord> card;
    for (int n = 1; n <= 100; ++n) // newest first, all in one minute
        card.insert(card.begin(), cardPage(n, QStringLiteral("同時 %1").arg(n), at(5, 12, 0)));
    card.insert(card.begin(), cardPage(200, QStringLiteral("次の分"), at(5, 12, 1)));
    EXPECT_EQ(f.archive.recordReading(f.card(), card, 1).added, 101);
    EXPECT_EQ(f.archive.recordReading(f.card(), card, 2).added, 0); // each found again
    {
        HistoryArchive next; // a new run: found in the file, not in what the last reading held
        ASSERT_EQ(next.open(f.path()).status, HistoryArchive::Status::Ok);
        EXPECT_EQ(next.importPages(QStringLiteral("/elsewhere"), card, 3).added, 0);
        EXPECT_EQ(next.recordReading(f.card(), card, 3).added, 0);
    }
    const auto pages = f.all();
    ASSERT_EQ(pages.size(), 101u);
    EXPECT_EQ(pages.back().number, 1);
    EXPECT_EQ(f.archive.count(HistoryQuery{.text = QStringLiteral("同時"), .from = QDate(2026, 12, 5),
                                           .to = QDate(2026, 12, 5)}),
              100);
}

TEST(HistoryRecording, RetentionLeavesOutAndPrunesOldPages) {
    ArchiveFixture f;
    const std::vector<MessageRecord> card{cardPage(3, QStringLiteral("新しい"), at(20, 8, 0)),
                                          cardPage(2, QStringLiteral("古い"), at(1, 8, 0))};
    f.archive.recordReading(f.card(), card, 1);
    EXPECT_EQ(f.archive.pruneBefore(minuteOfDate(QDate(2026, 12, 10))), 1);
    EXPECT_EQ(f.texts(), QStringList{QStringLiteral("新しい")});
    // The card still holds the old page: within the retention it is not recorded again.
    EXPECT_EQ(f.archive.recordReading(f.card(), card, 2, minuteOfDate(QDate(2026, 12, 10))).added, 0);
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("古い")}), QStringList{});
}

} // namespace
