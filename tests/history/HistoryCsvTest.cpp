/*
 * Records pages, exports them with HistoryExport and checks the file left on disk: its exact bytes
 * in both encodings, or the old content after a cancel. The job gets the archive's path and not
 * the archive itself, so the pages must be recorded before it starts. Its finished signal carries
 * success, cancellation and an error text in that order, and the file is read only after that
 * signal.
 */
#include "HistoryFixtures.h"

#include "history/HistoryCsv.h"
#include "text/Cp932.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

std::vector<MessageRecord> smallCard() {
    return {cardPage(3, QStringLiteral("=1+2 と\"引用\"、カンマ,あり"), QDateTime(QDate(2026, 12, 3), QTime(18, 5)),
                     MessageState::Protected, 'B'),
            cardPage(2, QStringLiteral("改行\r\nあり"), QDateTime(QDate(2026, 12, 2), QTime(9, 0)), MessageState::Read, 'A'),
            cardPage(1, QStringLiteral("波～ｶﾅ"), QDateTime(QDate(2026, 12, 1), QTime(0, 7)), MessageState::Unread, 'C')};
}

QByteArray exportBytes(ArchiveFixture& f, historycsv::Encoding encoding, const QByteArray& before = {}) {
    const QString file = f.dir.filePath(QStringLiteral("out.csv"));
    if (!before.isEmpty()) {
        QFile old(file);
        old.open(QIODevice::WriteOnly);
        old.write(before);
    }
    HistoryExport job(f.path(), HistoryQuery{}, file, encoding);
    // Connected before start(), so an early finish is not missed.
    QSignalSpy finished(&job, &HistoryExport::finished);
    job.start();
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished[0][0].toBool()) << finished[0][2].toString().toStdString();
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

TEST(HistoryCsv, WritesBomQuotingAndIsoDatesInUtf8AndInCodePage932) {
    ArchiveFixture f;
    auto card = smallCard();
    f.archive.recordReading(QStringLiteral("/card"), card, 1);
    card.erase(card.begin() + 1);
    f.archive.recordReading(QStringLiteral("/card"), card, 2); // number 2 leaves the card
    // A leading = gets an apostrophe, inner quotes are doubled, and only fields with a comma,
    // quote or line break are quoted.
    const QString expected = QStringLiteral(
        "日時,コール,状態,本文\r\n"
        "2026-12-03T18:05,B,保護,\"'=1+2 と\"\"引用\"\"、カンマ,あり\"\r\n"
        "2026-12-02T09:00,A,既読・削除済,\"改行\r\nあり\"\r\n"
        "2026-12-01T00:07,C,未読,波～ｶﾅ\r\n");
    EXPECT_EQ(exportBytes(f, historycsv::Encoding::Utf8WithBom), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
    const QByteArray sjis = exportBytes(f, historycsv::Encoding::Cp932);
    EXPECT_EQ(sjis, cp932::encode(expected).bytes);
    // Literal bytes, so a wrong mapping in cp932::encode itself would still show.
    EXPECT_TRUE(sjis.contains("\x81\x60")); // ～ as code page 932 writes it
    EXPECT_TRUE(sjis.contains("\xB6\xC5")); // ｶﾅ stays half-width
}

TEST(HistoryCsv, ACancelledExportLeavesTheOldFile) {
    ArchiveFixture f;
    std::vector<MessageRecord> card;
    for (int n = 0; n < 411; ++n)
        card.push_back(cardPage(n, QStringLiteral("頁 %1").arg(n), QDateTime(QDate(2026, 12, 1), QTime(0, 0)).addSecs(60 * n)));
    f.archive.recordReading(QStringLiteral("/card"), card, 1);
    const QString file = f.dir.filePath(QStringLiteral("out.csv"));
    {
        QFile old(file);
        old.open(QIODevice::WriteOnly);
        old.write("the old export\r\n");
    }
    HistoryExport job(f.path(), HistoryQuery{}, file, historycsv::Encoding::Utf8WithBom);
    QSignalSpy finished(&job, &HistoryExport::finished);
    job.cancel(); // before the first page: the export stops at it
    job.start();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_TRUE(finished[0][1].toBool());
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(in.readAll(), QByteArray("the old export\r\n"));
    // The filter matches any name containing out.csv, so a partial file such as out.csv.tmp left
    // beside it would make this 2.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).filter(QStringLiteral("out.csv")).size(), 1);
}

} // namespace
