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

// Whatever number, call type and state byte a card gives (a damaged card can give any), the page
// keeps them exactly, is known again by its number, follows its state and is found by the filters.
TEST(HistoryRecording, EveryNumberCallTypeAndStateIsKeptExactly) {
    ArchiveFixture f;
    const struct {
        qint32 number;
        char call;
        quint8 state;
    } values[] = {
        {0, 'A', MessageState::Unread}, {131071, 'D', MessageState::ProtectedRead}, {131072, 'B', MessageState::Protected},
        {2147483647, 'C', MessageState::Read}, {-1, 'A', MessageState::Read}, {-2147483647 - 1, 'C', MessageState::Unread},
        {7, 'Z', MessageState::Read}, {8, 'A', 0x01}, {9, '\0', 0xFF},
    };
    std::vector<MessageRecord> card;
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) // newest first, one minute apart
        card.insert(card.begin(), cardPage(values[i].number, QStringLiteral("値 %1").arg(i), at(1, 9, i), values[i].state, values[i].call));
    ASSERT_EQ(f.archive.recordReading(f.card(), card, 1000).added, static_cast<int>(std::size(values)));
    // Another run knows every page again by its number, date and text; each state changes once,
    // and the last page leaves the card.
    HistoryArchive next;
    ASSERT_EQ(next.open(f.path()).status, HistoryArchive::Status::Ok);
    ASSERT_EQ(next.recordReading(f.card(), card, 1100).added, 0);
    for (MessageRecord& m : card)
        m.State = m.State == MessageState::Read ? MessageState::Protected : MessageState::Read;
    card.erase(card.begin());
    const auto r = next.recordReading(f.card(), card, 1200);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.changed, static_cast<int>(std::size(values)));
    const auto pages = next.search({}, 100);
    ASSERT_EQ(pages.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        const HistoryPage& p = pages[std::size(values) - 1 - i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.number, values[i].number);
        EXPECT_EQ(p.callType, static_cast<quint8>(values[i].call));
        const bool last = i + 1 == std::size(values);
        EXPECT_EQ(p.state, last ? values[i].state : values[i].state == MessageState::Read ? MessageState::Protected : MessageState::Read);
        EXPECT_EQ(p.onCard, !last);
        EXPECT_EQ(p.firstRead, 1000);
    }
    EXPECT_EQ(next.count(HistoryQuery{.callType = 'Z'}), 1);
    EXPECT_EQ(next.count(HistoryQuery{.callType = 'D'}), 1);
    EXPECT_EQ(next.count(HistoryQuery{.state = HistoryQuery::State::Protected}), 3); // those that were read
    EXPECT_EQ(next.count(HistoryQuery{.state = HistoryQuery::State::Read}), 6);      // the others, and the last page's 0xFF
    EXPECT_EQ(next.count(HistoryQuery{.state = HistoryQuery::State::Gone}), 1);
    EXPECT_EQ(next.count(HistoryQuery{.state = HistoryQuery::State::Unread}), 0);
}

// A reading that fails part way (here the file refuses its second page; a full disk does the same)
// leaves nothing of itself: recorded again, its pages are found by every word, as any page is.
TEST(HistoryRecording, AReadingRecordedAgainAfterOneThatFailedIsFoundByEveryWord) {
    ArchiveFixture f;
    auto exec = [&f](const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(f.path()).constData(), &db);
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc;
    };
    ASSERT_EQ(exec("CREATE TRIGGER refuse BEFORE INSERT ON pages WHEN (SELECT count(*) FROM pages) > 0"
                   " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    const QStringList texts{QStringLiteral("別の頁"), QStringLiteral("鯛の件")}; // newest first
    const std::vector<MessageRecord> card{cardPage(2, texts[0], at(1, 9, 1)), cardPage(1, texts[1], at(1, 9, 0))};
    EXPECT_NE(f.archive.recordReading(f.card(), card, 1).status, HistoryArchive::Status::Ok);
    EXPECT_EQ(f.archive.pageCount(), 0);
    ASSERT_EQ(exec("DROP TRIGGER refuse"), SQLITE_OK);
    ASSERT_EQ(f.archive.recordReading(f.card(), card, 2).added, 2);
    for (const QString& text : texts)
        for (qsizetype from = 0; from < text.size(); ++from)
            for (qsizetype length = 1; from + length <= text.size(); ++length) {
                const QString word = text.mid(from, length);
                EXPECT_EQ(f.texts(HistoryQuery{.text = word}),
                          word == u"の" ? texts : QStringList{text})
                    << word.toStdString();
            }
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
