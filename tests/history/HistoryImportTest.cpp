#include "HistoryFixtures.h"

#include "CardImageBuilder.h"
#include "history/HistoryImport.h"
#include "text/Cp932.h"

#include <QTextStream>

namespace {

// Old card files a user kept: their pages join the archive once each, as gone from the card; a
// name that is no file is reported and the others still go in.
TEST(HistoryImport, AddsTheNewPagesOfOldCardFilesOnce) {
    ArchiveFixture f;
    f.archive.recordReading(f.card(), {cardPage(7, QStringLiteral("カードにある頁"), QDateTime(QDate(2026, 12, 20), QTime(10, 0)))}, 1);
    f.archive.close();
    CardImageBuilder old;
    old.add(7, QStringLiteral("カードにある頁"), 0x80); // the same page: 2026-12-20 10:00
    old.add(CardImageBuilder::Message{.number = 3, .state = 0xC0, .month = 11, .day = 2, .hour = 8, .minute = 30,
                                      .callType = 'B', .text = cp932::encode(u"古い保護頁").bytes});
    const QString dir = f.dir.filePath(QStringLiteral("kept"));
    QDir().mkpath(dir);
    ASSERT_TRUE(old.writeTo(dir));
    const QString file = QDir(dir).filePath(QStringLiteral("MESSAGE.DAT"));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_EQ(importHistoryFiles(f.path(), {file, f.dir.filePath(QStringLiteral("missing.dat")), file}, out, err), 1);
    out.flush();
    err.flush();
    EXPECT_EQ(outText, file + QStringLiteral(": 2 pages, 1 new\n") + file + QStringLiteral(": 2 pages, 0 new\n"));
    EXPECT_TRUE(errText.contains(QStringLiteral("missing.dat")));
    HistoryArchive archive;
    ASSERT_EQ(archive.openForReading(f.path()).status, HistoryArchive::Status::Ok);
    const auto pages = archive.search(HistoryQuery{}, 10);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].text, QStringLiteral("古い保護頁"));
    EXPECT_EQ(pages[1].state, 0xC0);
    EXPECT_EQ(pages[1].callType, 'B');
    EXPECT_FALSE(pages[1].onCard);
    EXPECT_EQ(pages[1].folder, dir);
    EXPECT_TRUE(pages[0].onCard); // the page the card holds keeps its place and state
}

} // namespace
