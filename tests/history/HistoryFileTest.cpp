/*
 * Runs History, which records and searches in the background, against real files: damaged ones,
 * ones still being written when it ends, and a disk that fills up. Each test hands readings to
 * History, lets settle() run the event loop until they are done or lets the destructor finish
 * them, and then often opens the file with a HistoryArchive of its own to see what was kept.
 * NoticeRecorder collects the boxes a user would see; it is declared before the History that uses
 * it, so it outlives it.
 */
#include "HistoryFixtures.h"

#include "NoticeRecorder.h"
#include "history/History.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <sqlite3.h>

namespace {

// Gives empty bytes when the file cannot be opened, so a comparison with non-empty content fails
// instead of passing by accident.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper: the calling test is marked failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs the events of the window thread until everything asked of the history's recorder is done.
void settle(History& history) {
    // Set by the callback on completion; the wait below keeps processing events, and gives up
    // after ten seconds.
    bool done = false;
    history.whenRecorded([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

// Files that must not be taken for an archive: each is moved aside whole and a new archive starts.
TEST(HistoryFile, ADamagedOrForeignFileIsMovedAsideWithOneBox) {
    // Each make builds its bytes in the test's own folder. Its helper files, foreign.sqlite and
    // old.sqlite, stay there but do not match the history.sqlite.damaged-* pattern looked for
    // later.
    const struct {
        const char* name;
        std::function<QByteArray(const QString& dir)> make;
    } cases[] = {
        {"not a database", [](const QString&) { return QByteArray("MESSAGE.DAT is not a database\n").repeated(200); }},
        {"another program's database",
         [](const QString& dir) {
             const QString path = dir + QStringLiteral("/foreign.sqlite");
             sqlite3* db = nullptr;
             sqlite3_open(path.toUtf8().constData(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES ('x');", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return readAll(path);
         }},
        {"an archive whose pages were overwritten",
         [](const QString& dir) {
             const QString path = dir + QStringLiteral("/old.sqlite");
             {
                 // The inner block ends the archive before its file is read back as bytes.
                 HistoryArchive a;
                 a.open(path);
                 std::vector<MessageRecord> card;
                 for (int n = 0; n < 300; ++n)
                     card.push_back(cardPage(n, QStringLiteral("壊れる前の頁 %1").arg(n)));
                 a.recordReading(QStringLiteral("/card"), card, 1);
             }
             QByteArray bytes = readAll(path);
             // Keep the header, scramble everything after the first page.
             for (qsizetype i = 4096; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 7);
             // The header still looks like an SQLite file, so a check of the first bytes alone
             // would accept it. The filler steps by 7 modulo 256: offset 4096 gives 0, 4097 gives
             // 7, 4098 gives 14.
             return bytes;
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        const QByteArray original = c.make(dir.path());
        writeFile(path, original);
        NoticeRecorder notices;
        {
            History history(path, notices);
            QSignalSpy opened(&history, &History::opened);
            history.open();
            // Given without waiting for opened, so this reading has to survive the move and land
            // in the new archive.
            history.recordReading(QStringLiteral("/card"), {cardPage(1, QStringLiteral("新しい履歴"))}, 1,
                                  QDate(2026, 12, 1), 0);
            settle(history);
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
        }
        ASSERT_EQ(notices.shown.size(), 1u) << c.name;
        EXPECT_TRUE(notices.shown[0].text.startsWith(QStringLiteral("履歴ファイルが壊れているか"))) << c.name;
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*")});
        ASSERT_EQ(aside.size(), 1) << c.name;
        // Compared byte for byte: the file set aside must be the one found, not a repaired or
        // shortened copy.
        EXPECT_EQ(readAll(dir.filePath(aside[0])), original) << c.name;
        EXPECT_TRUE(notices.shown[0].text.contains(aside[0])) << c.name;
        HistoryArchive fresh;
        ASSERT_EQ(fresh.open(path).status, HistoryArchive::Status::Ok) << c.name;
        // Just the page recorded above; more would mean that pages of the old file came along.
        EXPECT_EQ(fresh.pageCount(), 1) << c.name;
    }
}

TEST(HistoryFile, RecordsOffTheWindowThreadAndSearchesBesideIt) {
    ArchiveFixture f;
    f.archive.close();
    NoticeRecorder notices;
    History history(f.path(), notices);
    QSignalSpy opened(&history, &History::opened);
    // A reading given before the archive is open is recorded once it is.
    history.recordReading(QStringLiteral("/card"), {cardPage(2, QStringLiteral("二つ目の頁")), cardPage(1, QStringLiteral("一つ目の頁"))}, 2,
                          QDate(2026, 12, 1), 0);
    history.open();
    ASSERT_TRUE(opened.wait(5000));
    settle(history);
    QSignalSpy pages(&history, &History::pageReady);
    QSignalSpy counted(&history, &History::counted);
    // Both searches start before any event is processed. 一 is in one page and つ目の in both, so the
    // count of 2 below can only belong to the second search.
    const quint64 stale = history.search(HistoryQuery{.text = QStringLiteral("一")});
    const quint64 current = history.search(HistoryQuery{.text = QStringLiteral("つ目の")});
    QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 1, 5000);
    EXPECT_EQ(counted[0][0].toULongLong(), current);
    EXPECT_EQ(counted[0][1].toLongLong(), 2);
    for (const auto& signal : pages)
        EXPECT_NE(signal[0].toULongLong(), stale); // a search started stops the one before
    EXPECT_TRUE(notices.shown.empty());
}

TEST(HistoryFile, TheReadingsGivenBeforeTheEndAreRecorded) {
    ArchiveFixture f;
    f.archive.close();
    NoticeRecorder notices;
    {
        History history(f.path(), notices);
        history.open();
        // Each reading holds one page and so takes the page before it off the card, but the
        // archive keeps pages that left: all 20 must be counted.
        for (int n = 0; n < 20; ++n) // no waiting: the history ends with these still to record
            history.recordReading(QStringLiteral("/card"), {cardPage(n, QStringLiteral("終わり際の頁 %1").arg(n))}, 1,
                                  QDate(2026, 12, 1), 0);
    }
    HistoryArchive archive;
    ASSERT_EQ(archive.open(f.path()).status, HistoryArchive::Status::Ok);
    EXPECT_EQ(archive.pageCount(), 20);
}

// A tmpfs of 320 KB, mounted in a mount namespace of our own: the archive fills it.
TEST(HistoryFile, AFullDiskStopsRecordingWithOneBoxAndLosesNothingKept) {
    // The test runs twice. Without the variable it starts itself again under unshare and judges
    // the exit code; with it, the variable names the mounted folder and the real test below runs.
    const QByteArray inner = qgetenv("VORLIX_HISTORY_FULL_DISK");
    if (inner.isEmpty()) {
        QTemporaryDir mountPoint;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORLIX_HISTORY_FULL_DISK"), mountPoint.path());
        p.setProcessEnvironment(env);
        const QString self = QCoreApplication::applicationFilePath();
        // The second sh becomes $0 and the mount point $1; after the shift, "$@" is this program
        // with its filter. Exit code 77 marks a mount that failed.
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-Urm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=320k tmpfs \"$1\" || exit 77; shift; exec \"$@\""),
                 QStringLiteral("sh"), mountPoint.path(), self,
                 QStringLiteral("--gtest_filter=HistoryFile.AFullDiskStopsRecordingWithOneBoxAndLosesNothingKept")});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            FAIL() << "the test under unshare did not end";
        if (p.exitCode() == 77 || p.error() == QProcess::FailedToStart)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
        return;
    }
    // Inside the namespace, on the small tmpfs.
    const QString path = QString::fromLocal8Bit(inner) + QStringLiteral("/history.sqlite");
    NoticeRecorder notices;
    QStringList kept;
    {
        History history(path, notices);
        history.open();
        settle(history);
        // One reading that fits, then readings of new pages until the disk is full.
        history.recordReading(QStringLiteral("/card"), {cardPage(1, QStringLiteral("最初の頁は残る"))}, 1, QDate(2026, 12, 1), 0);
        settle(history);
        // Every round brings 411 new pages: round 1 starts at number 1000 and 411 minutes after
        // 10:00, at 16:51, so no round repeats another's numbers or minutes. The limit of 60
        // rounds ends the loop if no box ever comes, and the size check below then fails.
        for (int round = 0; round < 60 && notices.shown.empty(); ++round) {
            std::vector<MessageRecord> card;
            for (int n = 0; n < 411; ++n)
                card.push_back(cardPage(round * 1000 + n, QStringLiteral("埋め草の頁 %1 %2 あいうえおかきくけこさしすせそたちつてと").arg(round).arg(n),
                                        QDateTime(QDate(2026, 12, 1), QTime(10, 0)).addSecs(60 * (round * 411 + n))));
            history.recordReading(QStringLiteral("/card"), card, 411, QDate(2026, 12, 1), 0);
            // Waiting in each round lets the box arrive before the loop condition looks for it.
            settle(history);
        }
        // Further readings say nothing more.
        history.recordReading(QStringLiteral("/card"), {cardPage(99999, QStringLiteral("もう一つ"))}, 1, QDate(2026, 12, 1), 0);
        settle(history);
    }
    // One box in all, although another reading followed the one that failed.
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, History::kDiskFullText);
    HistoryArchive archive;
    ASSERT_EQ(archive.openForReading(path).status, HistoryArchive::Status::Ok);
    EXPECT_EQ(archive.count(HistoryQuery{.text = QStringLiteral("最初の頁は残る")}), 1);
    // Every reading that was recorded is there whole: 411 pages each. The last reading's one page
    // may have found room where the full reading before it did not (then it is kept).
    const qint64 last = archive.count(HistoryQuery{.text = QStringLiteral("もう一つ")}).value_or(-1);
    // A count that gave no value became -1 above and stops the test here.
    ASSERT_TRUE(last == 0 || last == 1);
    // Without the first page and the last one, only whole readings may remain: 1234 pages with
    // last at 0 leave 1233, three times 411, while a reading kept in part would leave a remainder.
    EXPECT_EQ((archive.pageCount() - 1 - last) % 411, 0);
}

} // namespace
