// The pieces of the outbox, each on its own over real files: the folder, the ledger, the retry
// schedule and the delivery log.
#include "outbox/CardMessageKey.h"
#include "outbox/DeliveryLog.h"
#include "outbox/ForwardLedger.h"
#include "outbox/OutboxFolder.h"
#include "outbox/RetrySchedule.h"
#include "platform/FileSaver.h"
#include "platform/FileWriter.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

CardMessageKey key(int n) {
    return CardMessageKey::fromText(u"%1 2030-12-20 10:%2 %3"_s.arg(n).arg(n % 60, 2, 10, QLatin1Char('0')).arg(
        n * 7919, 16, 16, QLatin1Char('0')));
}

// Saves that fail while `failing` is set, as a full disk fails them.
struct FullDisk final : FileSaver {
    bool failing = false;
    Result save(const QString& path, const QByteArray& bytes) override {
        return failing ? Result{false, u"No space left on device"_s} : system().save(path, bytes);
    }
    Result remove(const QString& path) override { return system().remove(path); }
    Result move(const QString& from, const QString& to) override { return system().move(from, to); }
};

TEST(OutboxFolder, EntriesThatAreNotFilesAreMovedAsideAsTheyAreAndIdsNeverRepeat) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"failed"_s);
    writeAll(dir.filePath(u"failed/000000000041.d"_s), "kept");
    writeAll(dir.filePath(u"000000000007.d"_s), "a delivery");
    writeAll(dir.filePath(u"target"_s), "someone's file");
    ASSERT_TRUE(QFile::link(dir.filePath(u"target"_s), dir.filePath(u"000000000008.d"_s)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"000000000009.d"_s)).constData(), 0600), 0);
    writeAll(dir.filePath(u"other.txt"_s), "not an entry");

    OutboxFolder folder(dir.path(), u".d"_s, FileSaver::system());
    EXPECT_EQ(folder.entries(), (QStringList{u"000000000007.d"_s, u"000000000008.d"_s, u"000000000009.d"_s}));
    EXPECT_EQ(folder.read(u"000000000007.d"_s, 100).bytes, "a delivery");
    EXPECT_EQ(folder.read(u"000000000008.d"_s, 100).outcome.status, regularfile::Status::Link);
    EXPECT_EQ(folder.read(u"000000000009.d"_s, 100).outcome.status, regularfile::Status::NotRegular);
    EXPECT_EQ(folder.read(u"000000000007.d"_s, 5).outcome.status, regularfile::Status::TooLarge);
    folder.moveAside(u"000000000008.d"_s);
    folder.moveAside(u"000000000009.d"_s);
    EXPECT_TRUE(QFileInfo(dir.filePath(u"failed/000000000008.d.damaged"_s)).isSymLink());
    EXPECT_EQ(readAll(dir.filePath(u"target"_s)), "someone's file");
    EXPECT_EQ(folder.nextId(), u"000000000042"_s); // after the one in failed/

    // A link put where a delivery is written is replaced by nothing: the save is refused.
    ASSERT_TRUE(QFile::link(dir.filePath(u"target"_s), dir.filePath(u"000000000042.d"_s)));
    QString error;
    EXPECT_FALSE(folder.save(u"000000000042"_s, "new", &error));
    EXPECT_EQ(readAll(dir.filePath(u"target"_s)), "someone's file");
    EXPECT_TRUE(folder.moveToFailed(u"000000000007"_s, "history", &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"000000000007.d"_s)));
    EXPECT_EQ(readAll(dir.filePath(u"failed/000000000007.d"_s)), "history");
    EXPECT_EQ(folder.failedEntries(), (QStringList{u"000000000007.d"_s, u"000000000041.d"_s}));
}

TEST(ForwardLedger, KeepsThePreviousGenerationAndOnlyWhatIsOnDiskCountsAsRecorded) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"examined.json"_s);
    FullDisk disk;
    ForwardLedger ledger(path, disk);
    EXPECT_EQ(ledger.load(), ForwardLedger::Status::Missing);
    ASSERT_TRUE(ledger.record({key(1), key(2)}, nullptr));
    const QByteArray first = readAll(path);
    ASSERT_TRUE(ledger.add(key(3), nullptr));
    EXPECT_EQ(readAll(ledger.previousPath()), first);

    disk.failing = true;
    QString error;
    EXPECT_FALSE(ledger.add(key(4), &error));
    EXPECT_TRUE(ledger.knows(key(4)));
    EXPECT_FALSE(ledger.recordedOnDisk(key(4)));
    EXPECT_TRUE(ledger.writePending());
    disk.failing = false;
    EXPECT_TRUE(ledger.writeAgain(&error));
    EXPECT_TRUE(ledger.recordedOnDisk(key(4)));

    // The file damaged: the generation before it stands in; it lacks only the last message.
    writeAll(path, "{\"format\":1,\"count\":4,\"mess");
    ForwardLedger again(path);
    EXPECT_EQ(again.load(), ForwardLedger::Status::FellBack);
    EXPECT_TRUE(again.knows(key(3)));
    EXPECT_FALSE(again.knows(key(4)));
    writeAll(again.previousPath(), "rubbish");
    EXPECT_EQ(again.load(), ForwardLedger::Status::Damaged);
}

// The system's saver whose saves of the ledger's own file are counted and, while `hold` is set,
// wait: the ledger's writer is then busy with one write.
struct HeldDisk final : FileSaver {
    QString path;
    std::atomic<bool> hold = false;
    std::atomic<int> saves = 0;
    Result save(const QString& p, const QByteArray& bytes) override {
        if (p == path) {
            ++saves;
            while (hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return system().save(p, bytes);
    }
    Result remove(const QString& p) override { return system().remove(p); }
    Result move(const QString& from, const QString& to) override { return system().move(from, to); }
};

// On the file writer, the changes made while a write is in flight go in one write after it (a
// burst of pages is not a burst of flushed saves), and none is lost: one still waiting when the
// ledger goes is written before it has gone.
TEST(ForwardLedger, ChangesWhileAWriteIsInFlightGoInOneWriteAndNoneIsLost) {
    QTemporaryDir dir;
    HeldDisk disk;
    disk.path = dir.filePath(u"examined.json"_s);
    FileWriter writer;
    const auto onDisk = [&] { return ForwardLedger::parse(readAll(disk.path)).value_or(QList<CardMessageKey>{}); };
    std::thread release;
    {
        ForwardLedger ledger(disk.path, disk);
        ledger.load();
        int reports = 0;
        ledger.writeOn(writer, [&](bool ok, const QString&) { reports += ok ? 1 : 0; });
        disk.hold = true;
        ASSERT_TRUE(ledger.add(key(1), nullptr));
        while (disk.saves == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int n = 2; n <= 50; ++n)
            ASSERT_TRUE(ledger.add(key(n), nullptr));
        EXPECT_TRUE(ledger.writing());
        disk.hold = false;
        QElapsedTimer t;
        t.start();
        while (ledger.writing() && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        EXPECT_FALSE(ledger.writing());
        EXPECT_EQ(disk.saves, 2);
        EXPECT_EQ(reports, 2);
        EXPECT_TRUE(ledger.recordedOnDisk(key(1)));
        EXPECT_TRUE(ledger.recordedOnDisk(key(50)));
        EXPECT_EQ(onDisk().size(), 50);

        disk.hold = true;
        ASSERT_TRUE(ledger.add(key(51), nullptr));
        while (disk.saves == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(ledger.knows(key(51)));
        EXPECT_FALSE(ledger.recordedOnDisk(key(51))); // not before its write has reported
        ASSERT_TRUE(ledger.add(key(52), nullptr));
        release = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            disk.hold = false;
        });
    } // the ledger goes with key 52 waiting for the write of key 51
    release.join();
    EXPECT_TRUE(onDisk().contains(key(52)));
}

TEST(RetrySchedule, WaitsLongerAfterEachFailureAndGivesUpAfterItsHours) {
    const int minutes[] = {1, 2, 5, 10, 30, 30, 30};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(retryschedule::delayAfter(i + 1).count(), minutes[i]) << "after failure " << i + 1;
    const QDateTime created(QDate(2026, 12, 20), QTime(10, 0));
    EXPECT_EQ(retryschedule::nextTry(created, created, 1, 1), created.addSecs(60));
    // A time the peer names moves the try later, never earlier.
    EXPECT_EQ(retryschedule::nextTry(created, created, 1, 1, created.addSecs(600)), created.addSecs(600));
    EXPECT_EQ(retryschedule::nextTry(created, created, 3, 1, created.addSecs(10)), created.addSecs(300));
    EXPECT_EQ(retryschedule::nextTry(created, created.addSecs(40 * 60), 5, 1), std::nullopt); // past the hour
    EXPECT_TRUE(retryschedule::nextTry(created, created.addSecs(40 * 60), 5, 0)); // 0 hours: the default 48
}

TEST(DeliveryLog, StopsWhenALineCannotBeWrittenAndNeverWritesThroughALink) {
    QTemporaryDir dir;
    const FakeClock clock;
    const QString path = dir.filePath(u"mail.log"_s);
    DeliveryLog log(path, clock);
    EXPECT_TRUE(log.write(u"first\nline"_s));
    EXPECT_TRUE(readAll(path).endsWith(" first line\n"));

    // A link put in its place: not followed; the log stops (one stderr line) until resumed.
    writeAll(dir.filePath(u"target"_s), "someone's file");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(dir.filePath(u"target"_s), path));
    EXPECT_FALSE(log.write(u"second"_s));
    EXPECT_TRUE(log.stopped());
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(log.write(u"while stopped"_s));
    EXPECT_FALSE(QFile::exists(path));
    log.resume();
    EXPECT_TRUE(log.write(u"third"_s));
    EXPECT_EQ(readAll(dir.filePath(u"target"_s)), "someone's file");

    // At its size limit the file becomes mail.log.1.
    writeAll(path, QByteArray(DeliveryLog::kRotateAt, 'x'));
    EXPECT_TRUE(log.write(u"after rotation"_s));
    EXPECT_EQ(QFileInfo(path + u".1"_s).size(), DeliveryLog::kRotateAt);
    EXPECT_TRUE(readAll(path).endsWith(" after rotation\n"));
}

} // namespace
