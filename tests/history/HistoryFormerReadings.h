#pragma once

// The readings that made the archives of the former layouts of the file in tests/history/data:
// history-v1.sqlite (schema version 1: the minute and the presence on the card in columns of their
// own, the texts as UTF-8, every trigram of the whole text indexed) and history-v2.sqlite (version
// 2: the number, call type and state in columns of their own, the trigram at every character of
// each word indexed). The upgrade test records the same readings into a new archive and expects
// each upgraded file to hold the same pages.
#include "HistoryFixtures.h"

#include <functional>

struct FormerReading {
    QString folder;
    std::vector<MessageRecord> messages;
    qint64 readAt;
    bool imported = false;
};

inline std::vector<FormerReading> formerReadings() {
    const QDateTime nine(QDate(2026, 12, 1), QTime(9, 5));
    const QDateTime later(QDate(2026, 12, 1), QTime(9, 6));
    const QDateTime lastYear(QDate(2025, 3, 4), QTime(23, 59));
    const std::vector<MessageRecord> first{
        cardPage(7, QStringLiteral("〜 波線 wave"), lastYear, MessageState::Read, 'C'),
        cardPage(6, QStringLiteral("絵文字 \U0001F600 はここ"), later),
        cardPage(5, QStringLiteral("第五 同じ分の五つ目"), nine),
        cardPage(4, QStringLiteral("東京 本社 会議"), nine, MessageState::Protected, 'B'),
        cardPage(3, QStringLiteral("abc 100% _x_ \"q\" 'r'"), nine, MessageState::Read, 'C'),
        cardPage(2, QStringLiteral("ＡＢＣ ﾃﾞﾝﾜ ください"), nine, MessageState::Read, 'B'),
        cardPage(1, QStringLiteral("至急 会議室へ"), nine),
    };
    // Page 1 read since, page 5 gone from the card.
    std::vector<MessageRecord> second = first;
    second.erase(second.begin() + 2);
    second.back().State = MessageState::Read;
    return {
        {QStringLiteral("/cards/a"), first, 1'796'000'000},
        {QStringLiteral("/cards/a"), second, 1'796'000'600},
        {QStringLiteral("/cards/b"), {cardPage(1, QStringLiteral("別のカード 同じ番号"), nine)}, 1'796'000'700},
        {QStringLiteral("/kept/old"),
         {cardPage(9, QStringLiteral("古い ページ ｶﾀｶﾅ"), QDateTime(QDate(2020, 2, 29), QTime(12, 0)), MessageState::Read)},
         1'796'000'800,
         true},
    };
}

inline void recordFormerReadings(HistoryArchive& archive) {
    for (const FormerReading& r : formerReadings()) {
        const auto recorded = r.imported ? archive.importPages(r.folder, r.messages, r.readAt)
                                         : archive.recordReading(r.folder, r.messages, r.readAt);
        EXPECT_EQ(recorded.status, HistoryArchive::Status::Ok) << recorded.error.toStdString();
    }
    archive.setLastPruned(QDate(2026, 12, 1));
}
