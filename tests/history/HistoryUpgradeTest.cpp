#include "HistoryFormerReadings.h"

#include <QFile>
#include <sqlite3.h>

namespace {

int userVersion(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return version;
}

void expectSamePages(const std::vector<HistoryPage>& got, const std::vector<HistoryPage>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].text.toStdString());
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].minute, want[i].minute);
        EXPECT_EQ(got[i].number, want[i].number);
        EXPECT_EQ(got[i].callType, want[i].callType);
        EXPECT_EQ(got[i].state, want[i].state);
        EXPECT_EQ(got[i].onCard, want[i].onCard);
        EXPECT_EQ(got[i].firstRead, want[i].firstRead);
        EXPECT_EQ(got[i].folder, want[i].folder);
        EXPECT_EQ(got[i].text, want[i].text);
    }
}

// Archives written by the former layouts (their files kept in tests/history/data) open, are turned
// into the present layout in place, and then hold, find and record exactly what an archive that
// recorded the same readings in the present layout does.
TEST(HistoryUpgrade, AFormerArchiveIsUpgradedInPlaceAndKeepsEveryPage) {
    ArchiveFixture fresh;
    recordFormerReadings(fresh.archive);

    for (const int former : {1, 2}) {
        SCOPED_TRACE(former);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("history.sqlite"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VORLIX_HISTORY_DATA "/history-v%1.sqlite").arg(former), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_EQ(userVersion(path), former);
        HistoryArchive upgraded;
        const auto opened = upgraded.open(path);
        ASSERT_EQ(opened.status, HistoryArchive::Status::Ok) << opened.error.toStdString();
        EXPECT_TRUE(opened.movedAside.isEmpty());
        EXPECT_EQ(userVersion(path), 3);

        expectSamePages(upgraded.search({}, 100), fresh.all());
        // A reader beside it (the search thread's connection) opens the upgraded file.
        HistoryArchive reader;
        ASSERT_EQ(reader.openForReading(path).status, HistoryArchive::Status::Ok);
        const QStringList words{QStringLiteral("会議"), QStringLiteral("会"), QStringLiteral("abc"), QStringLiteral("ｶﾀ"),
                                QStringLiteral("カタカナ"), QStringLiteral("100%"), QStringLiteral("_x_"), QStringLiteral("\"q\""),
                                QStringLiteral("～"), QStringLiteral("\U0001F600"), QStringLiteral("同じ 番号"), QStringLiteral("本社会議"),
                                QStringLiteral("議室"), QStringLiteral("じ分の"), QStringLiteral("ジ")};
        for (const QString& word : words) {
            SCOPED_TRACE(word.toStdString());
            expectSamePages(reader.search(HistoryQuery{.text = word}, 100), fresh.all(HistoryQuery{.text = word}));
        }
        EXPECT_EQ(reader.search(HistoryQuery{.text = QStringLiteral("会議")}, 100).size(), 2u);
        EXPECT_EQ(reader.search(HistoryQuery{.text = QStringLiteral("じ分の")}, 100).size(), 1u);
        EXPECT_EQ(upgraded.lastPruned(), QDate(2026, 12, 1));

        // The cards' pages are known again by their keys: the last reading of each card once more adds
        // and changes nothing; a page that left card a comes back to it.
        const std::vector<FormerReading> readings = formerReadings();
        EXPECT_EQ(upgraded.recordReading(readings[1].folder, readings[1].messages, 1'796'001'000).added, 0);
        EXPECT_EQ(upgraded.recordReading(readings[2].folder, readings[2].messages, 1'796'001'000).added, 0);
        const auto back = upgraded.recordReading(readings[0].folder, readings[0].messages, 1'796'001'100);
        EXPECT_EQ(back.added, 0);
        EXPECT_EQ(back.changed, 2); // page 5 on the card again, page 1 unread again
        EXPECT_EQ(upgraded.count(HistoryQuery{.state = HistoryQuery::State::Gone}), 1); // the old card file's page
    }
}

// An upgrade that cannot be done leaves the former file as it was, and the archive closed: nothing
// of the present layout is written into it, and the next opening tries again.
TEST(HistoryUpgrade, AnUpgradeThatFailsLeavesTheFormerFileAsItWas) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("history.sqlite"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORLIX_HISTORY_DATA "/history-v1.sqlite"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto pagesIn = [&path](const char* table) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_stmt* s = nullptr;
        qint64 n = -1;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    };
    {
        // A table in the way of the upgrade's first step.
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE former_pages(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    HistoryArchive archive;
    const auto opened = archive.open(path);
    EXPECT_EQ(opened.status, HistoryArchive::Status::Failed);
    EXPECT_TRUE(opened.movedAside.isEmpty());
    EXPECT_FALSE(archive.isOpen());
    EXPECT_EQ(archive.recordReading(QStringLiteral("/cards/a"), {}, 1'796'002'000).status, HistoryArchive::Status::Failed);
    EXPECT_EQ(userVersion(path), 1);
    EXPECT_EQ(pagesIn("pages"), 9);
    EXPECT_EQ(pagesIn("pages WHERE on_card = 1 AND state < 256"), 7); // no reading marked them gone

    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "DROP TABLE former_pages", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_EQ(archive.open(path).status, HistoryArchive::Status::Ok);
    EXPECT_EQ(archive.pageCount(), 9);
}

} // namespace
