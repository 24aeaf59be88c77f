// The delivery queue on its own, with targets that record what they are given and answer as the
// test says, over a real outbox folder written through the file writer. What it protects: one
// delivery at a time per target in arrival order, targets side by side; each outcome's fate on
// disk; nothing handed over before the entry and its mark are on disk; the stop while writes fail.
#include "FakeClock.h"
#include "NoticeRecorder.h"
#include "RunUntil.h"
#include "outbox/DeliveryLog.h"
#include "outbox/DeliveryQueue.h"
#include "platform/FileSaver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using testsupport::runUntil;

// Keeps the event loop turning for the given time, so timers and queued signals still run. It
// stands before checks that something did not happen; a plain sleep would block the loop and such
// a check would prove nothing.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// An invalid time becomes an empty string, which entryOf reads back as an invalid time, so "no
// mark" survives the trip to disk. The milliseconds are kept because the tests compare these texts
// exactly.
QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toString(Qt::ISODateWithMs) : QString();
}

// A small kind of entry for the test: its fields as JSON, the payload's "text" with them.
EntryFormat testFormat() {
    EntryFormat f;
    f.suffix = u".test"_s;
    f.maxBytes = 64 * 1024;
    // The names written here must match those entryOf reads. The tests also look up "attempts",
    // "nextAttempt" and "handedOverAt" in the raw file.
    f.bytesOf = [](const OutboxEntry& e) {
        QJsonArray attempts;
        for (const OutboxEntry::Attempt& a : e.attempts)
            attempts.append(QJsonObject{{u"at"_s, timeText(a.at)}, {u"result"_s, a.result}});
        return QJsonDocument(QJsonObject{{u"id"_s, e.id},
                                         {u"target"_s, e.target},
                                         {u"key"_s, e.key.text()},
                                         {u"created"_s, timeText(e.created)},
                                         {u"text"_s, e.payload.value(u"text"_s).toString()},
                                         {u"attempts"_s, attempts},
                                         {u"nextAttempt"_s, timeText(e.nextAttempt)},
                                         {u"handedOverAt"_s, timeText(e.handedOverAt)}})
            .toJson();
    };
    f.entryOf = [](const QByteArray& bytes, QString* why) -> std::optional<OutboxEntry> {
        // Bytes that are not JSON give an empty object, so every field comes out empty and the id
        // check below turns the entry down.
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        OutboxEntry e;
        e.id = o.value(u"id").toString();
        e.target = o.value(u"target").toString();
        e.key = CardMessageKey::fromText(o.value(u"key").toString());
        e.created = QDateTime::fromString(o.value(u"created").toString(), Qt::ISODateWithMs);
        e.payload.insert(u"text"_s, o.value(u"text").toString());
        for (const QJsonValue& v : o.value(u"attempts").toArray())
            e.attempts.append({QDateTime::fromString(v[u"at"].toString(), Qt::ISODateWithMs), v[u"result"].toString()});
        e.nextAttempt = QDateTime::fromString(o.value(u"nextAttempt").toString(), Qt::ISODateWithMs);
        e.handedOverAt = QDateTime::fromString(o.value(u"handedOverAt").toString(), Qt::ISODateWithMs);
        // Only the id and the creation time are required; the other fields may come back empty or
        // invalid, as nextAttempt and handedOverAt do when they are not set.
        if (e.id.isEmpty() || !e.created.isValid()) {
            if (why)
                *why = u"not a whole entry"_s;
            return std::nullopt;
        }
        return e;
    };
    f.describe = [](const OutboxEntry& e) -> QString { return u"target="_s + e.target; };
    // This text and the next both contain "it may arrive twice", the words the restart test counts
    // in the log.
    f.foundHandedOver = u"cut off after the hand-over: sent again, it may arrive twice"_s;
    f.handedOverThenLost = u", after the hand-over: it may arrive twice"_s;
    return f;
}

// The system's saver; while `hold` is set its writes wait, while `failing` is set they fail as a
// full disk does. Used from the writer's thread.
struct TestSaver final : FileSaver {
    // Atomic because the test's thread sets the flags while the writer's thread reads them.
    std::atomic<bool> hold = false;
    std::atomic<bool> failing = false;
    // Counts the writes that found `hold` set. It is not reset when the hold ends, so a test that
    // holds twice must wait for a higher number the second time.
    std::atomic<int> held = 0;
    // Waits out the hold first and reads `failing` afterwards, so a write released from a hold
    // still fails if `failing` has been set by then.
    Result wait() {
        if (hold) {
            ++held;
            while (hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (failing)
            return {false, u"No space left on device"_s};
        return {true, {}};
    }
    // A failed save returns before the system's saver is called, so the file on disk stays as it
    // was.
    Result save(const QString& path, const QByteArray& bytes) override {
        const Result r = wait();
        return r.ok ? FileSaver::system().save(path, bytes) : r;
    }
    Result remove(const QString& path) override {
        const Result r = wait();
        return r.ok ? FileSaver::system().remove(path) : r;
    }
    // Moves go straight through: neither `hold` nor `failing` touches them.
    Result move(const QString& from, const QString& to) override { return FileSaver::system().move(from, to); }
};

// A target that records each attempt with the entry's file as it then lies on disk, and answers
// when the test says.
class RecordingTarget final : public DeliveryTarget {
public:
    RecordingTarget(QString name, QString folder, bool marksItself)
        : name_(std::move(name)), folder_(std::move(folder)), marksItself_(marksItself) {}

    struct Seen {
        QString id;
        QByteArray fileAtAttempt;
    };
    std::vector<Seen> attempts;
    std::vector<bool> marks; // what each hand-over mark answered
    bool isReady = true;
    int aborted = 0;

    QString name() const override { return name_; }
    bool ready() override { return isReady; }
    bool marksItself() const override { return marksItself_; }
    void attempt(const OutboxEntry& entry, bool, HandOverMark mark) override {
        // The file is read here, inside the call, so the copy shows what was on disk when the
        // queue started the attempt and not what was written later.
        attempts.push_back({entry.id, fileOf(entry.id)});
        mark_ = std::move(mark);
    }
    void abort() override { ++aborted; }

    QByteArray fileOf(const QString& id) const {
        QFile f(QDir(folder_).filePath(id + u".test"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The request is about to go (a marking target asks for its mark first).
    void handOver() {
        // Without a mark to ask for, the hand-over is announced at once. With one, handedOver
        // waits for the answer and is not emitted at all when the mark could not be written.
        if (mark_)
            mark_([this](bool written) {
                marks.push_back(written);
                if (written)
                    emit handedOver();
            });
        else
            emit handedOver();
    }
    void answer(DeliveryOutcome outcome) {
        // The answer is emitted from the event loop and not inside the caller, as a network reply
        // would come. A test must therefore run the loop before it looks at the result; with
        // `this` as context, a target that is gone answers nothing.
        QTimer::singleShot(0, this, [this, outcome] { emit finished(outcome); });
    }

private:
    QString name_;
    QString folder_;
    bool marksItself_;
    HandOverMark mark_;
};

// One outbox with everything its queue needs. Members are destroyed from the last to the first, so
// the queue goes before the log, saver, notices and clock it was given, and the folder is removed
// last.
struct QueueRig {
    QTemporaryDir dir;
    FakeClock clock;
    NoticeRecorder notices;
    TestSaver saver;
    std::unique_ptr<DeliveryLog> log;
    std::unique_ptr<DeliveryQueue> queue;
    int lastId = 0;

    QString folder() const { return dir.filePath(u"outbox"_s); }
    QString logText() const {
        QFile f(QDir(folder()).filePath(u"mail.log"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Lists only names ending in .test, so mail.log does not count. With no argument it looks in
    // the outbox itself, with "failed" in that subfolder.
    QStringList files(const QString& sub = {}) const {
        return QDir(QDir(folder()).filePath(sub)).entryList({u"*.test"_s}, QDir::Files, QDir::Name);
    }
    // Called a second time it plays a restart: a new queue loads what the old one left in the same
    // folder. The new queue has no targets until addTarget is called again.
    DeliveryQueue& start() {
        // The old queue must go first, since it was given a reference to the log that the next
        // line replaces.
        queue.reset();
        // The log gets a path and a clock but not the saver, so its lines still reach the disk
        // while the saver holds or fails writes.
        log = std::make_unique<DeliveryLog>(QDir(folder()).filePath(u"mail.log"_s), clock);
        DeliveryQueue::Options o;
        o.folder = folder();
        o.format = testFormat();
        o.saver = &saver;
        o.retryHours = 1;
        // Real time, unlike the fake clock: a short period lets the queue notice a moved clock
        // soon. The 20 ms waits in the tests span about ten such periods.
        o.wakeUpEvery = std::chrono::milliseconds(2);
        o.cannotWriteBox = u"cannot write: "_s;
        o.cannotWriteLog = u": nothing is sent until it can be written"_s;
        queue = std::make_unique<DeliveryQueue>(o, clock, *log, notices);
        queue->load();
        return *queue;
    }
    // Needs start() first, because the id comes from the queue. The id returned also names the
    // entry's file.
    QString add(const QString& target, const QString& text) {
        OutboxEntry e;
        e.id = queue->nextId();
        e.target = target;
        e.key = CardMessageKey::ofText(text);
        // Due at once, and the retry hours count from this same moment.
        e.created = e.nextAttempt = clock.now();
        e.payload.insert(u"text"_s, text);
        queue->enqueue(e);
        return e.id;
    }
    void later(int minutes) { clock.set(clock.now().addSecs(minutes * 60)); }
};

TEST(DeliveryQueue, EachTargetOneAtATimeInArrivalOrderAndTargetsSideBySide) {
    QueueRig rig;
    DeliveryQueue& queue = rig.start();
    RecordingTarget a(u"a"_s, rig.folder(), false), b(u"b"_s, rig.folder(), false);
    queue.addTarget(a, nullptr);
    queue.addTarget(b, nullptr);
    const QString a1 = rig.add(u"a"_s, u"a1"_s), a2 = rig.add(u"a"_s, u"a2"_s), b1 = rig.add(u"b"_s, u"b1"_s);
    // Neither target has answered yet, so both first deliveries are under way together.
    ASSERT_TRUE(runUntil([&] { return a.attempts.size() == 1 && b.attempts.size() == 1; }));
    runFor(30);
    ASSERT_EQ(a.attempts.size(), 1u) << "a second delivery of one target while its first is under way";
    EXPECT_EQ(a.attempts[0].id, a1);
    EXPECT_EQ(b.attempts[0].id, b1);
    EXPECT_FALSE(queue.idle());
    // Only a's delivery is answered; a2 must start while b1 is still open.
    a.answer({DeliveryOutcome::Kind::Delivered, u"200"_s, {}, {}});
    ASSERT_TRUE(runUntil([&] { return a.attempts.size() == 2; }));
    EXPECT_EQ(a.attempts[1].id, a2);
    a.answer({DeliveryOutcome::Kind::Delivered, u"200"_s, {}, {}});
    b.answer({DeliveryOutcome::Kind::Delivered, u"200"_s, {}, {}});
    ASSERT_TRUE(runUntil([&] { return queue.idle(); }));
    EXPECT_EQ(queue.waitingCount(), 0);
    EXPECT_TRUE(rig.files().isEmpty());
    EXPECT_EQ(rig.logText().count(u"-> delivered"_s), 3);
    // The "target=a" part comes from the format's describe function, after the id.
    EXPECT_TRUE(rig.logText().contains(a1 + u" target=a page="_s)) << rig.logText().toStdString();
}

TEST(DeliveryQueue, EachOutcomeDecidesTheEntrysFate) {
    using Kind = DeliveryOutcome::Kind;
    struct Case {
        const char* name;
        DeliveryOutcome outcome;
        int minutesToNext; // -1: the entry has left the outbox
        bool inFailed;
        bool waitsForReady = false;
    };
    // A fresh FakeClock must start at the same instant as the one in each rig, since the expected
    // times on disk are worked out from this value.
    const QDateTime start = FakeClock().now();
    // The schedule's first wait is 60 seconds. A Retry-After 600 seconds on is later and wins,
    // giving 10 minutes; one 5 seconds on is earlier, so the 60 seconds stand.
    const Case cases[] = {
        {"delivered: removed", {Kind::Delivered, u"250 ok"_s, {}, {}}, -1, false},
        {"retry: the schedule's minute", {Kind::Retry, u"HTTP 500"_s, {}, {}}, 1, false},
        {"retry: a later Retry-After holds", {Kind::Retry, u"HTTP 429"_s, start.addSecs(600), {}}, 10, false},
        {"retry: an earlier Retry-After does not", {Kind::Retry, u"HTTP 429"_s, start.addSecs(5), {}}, 1, false},
        {"refused: to failed/ with the answer", {Kind::Refused, u"HTTP 404"_s, {}, {}}, -1, true},
        {"hold: kept, tried again only once ready", {Kind::Hold, u"535 login"_s, {}, u"waits for a login"_s}, 0, false,
         true},
    };
    for (const Case& c : cases) {
        QueueRig rig;
        DeliveryQueue& queue = rig.start();
        RecordingTarget t(u"t"_s, rig.folder(), false);
        queue.addTarget(t, nullptr);
        const QString id = rig.add(u"t"_s, u"page"_s);
        ASSERT_TRUE(runUntil([&] { return t.attempts.size() == 1; })) << c.name;
        // Set before the answer: a hold leaves the entry due at once, and a target still ready
        // would be tried again straight away.
        if (c.waitsForReady)
            t.isReady = false;
        t.answer(c.outcome);
        ASSERT_TRUE(runUntil([&] { return queue.idle(); })) << c.name;
        EXPECT_EQ(queue.waitingCount(), c.minutesToNext < 0 ? 0 : 1) << c.name;
        const QStringList failed = rig.files(u"failed"_s);
        EXPECT_EQ(failed.size(), c.inFailed ? 1 : 0) << c.name;
        // The answer's text has to be in the failed file itself, so whoever opens it can see why
        // the entry was refused.
        if (c.inFailed) {
            QFile f(QDir(rig.folder()).filePath(u"failed/"_s + failed[0]));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains(c.outcome.detail.toUtf8())) << c.name;
        }
        if (c.minutesToNext < 0) {
            EXPECT_TRUE(rig.files().isEmpty()) << c.name;
            continue;
        }
        const QJsonObject onDisk = QJsonDocument::fromJson(t.fileOf(id)).object();
        EXPECT_EQ(onDisk.value(u"attempts").toArray().size(), 1) << c.name;
        EXPECT_EQ(onDisk.value(u"nextAttempt").toString(), timeText(start.addSecs(60 * c.minutesToNext))) << c.name;
        EXPECT_EQ(onDisk.value(u"handedOverAt").toString(), QString()) << c.name << ": the answer clears the mark";
        // Stops one minute short of the due time: for 10 minutes the clock moves 9, for 1 it moves
        // 0. The one-minute step further down then lands exactly on it. A hold, at 0, is treated
        // like 1.
        rig.later(std::max(c.minutesToNext, 1) - 1);
        runFor(20);
        EXPECT_EQ(t.attempts.size(), 1u) << c.name << ": tried again too soon";
        rig.later(1);
        if (c.waitsForReady) {
            runFor(20);
            EXPECT_EQ(t.attempts.size(), 1u) << c.name << ": tried while the target is not ready";
            // Ready must be true before the signal, as the queue may ask ready() while it handles
            // it.
            t.isReady = true;
            emit t.readyAgain();
        }
        EXPECT_TRUE(runUntil([&] { return t.attempts.size() == 2; })) << c.name;
    }
}

TEST(DeliveryQueue, GivenUpAfterTheRetryHours) {
    QueueRig rig; // retry hours: 1
    DeliveryQueue& queue = rig.start();
    RecordingTarget t(u"t"_s, rig.folder(), false);
    queue.addTarget(t, nullptr);
    rig.add(u"t"_s, u"page"_s);
    // Tried at 0, 1, 3, 8, 18 and 48 minutes; the next try would pass the hour.
    for (int wait : {0, 1, 2, 5, 10, 30}) {
        // Taken before the clock moves, so the wait below sees exactly one new attempt for each
        // step.
        const size_t before = t.attempts.size();
        rig.later(wait);
        ASSERT_TRUE(runUntil([&] { return t.attempts.size() == before + 1; })) << "after " << wait;
        t.answer({DeliveryOutcome::Kind::Retry, u"HTTP 503"_s, {}, {}});
        // The answer is only posted, so the clock must stand still until the queue has dealt with
        // it; the next try is counted from the time of the failure. After the sixth, at 48
        // minutes, 30 more would make 78, past the 60 allowed.
        ASSERT_TRUE(runUntil([&] { return queue.idle(); }));
    }
    EXPECT_EQ(queue.waitingCount(), 0);
    EXPECT_EQ(rig.files(u"failed"_s).size(), 1);
    EXPECT_TRUE(rig.logText().contains(u"tried for 1 hours: given up"_s)) << rig.logText().toStdString();
}

// Nothing is handed over before the entry, and then its mark, are reported on disk: held writes
// hold the attempt (the event loop goes on meanwhile), and the mark is in the file the moment the
// target is told to go (the queue's mark) or hears its mark written (a target that marks itself).
TEST(DeliveryQueue, NothingIsHandedOverBeforeItsRecordIsOnDisk) {
    for (const bool marksItself : {false, true}) {
        QueueRig rig;
        DeliveryQueue& queue = rig.start();
        RecordingTarget t(u"t"_s, rig.folder(), marksItself);
        queue.addTarget(t, nullptr);
        // Set before the entry is added, so that its very first write is caught.
        rig.saver.hold = true;
        const QString first = rig.add(u"t"_s, u"first"_s);
        rig.add(u"t"_s, u"second"_s);
        // The ticks show that the loop keeps turning while a write is stuck. Were the file saved
        // on this thread, the saver's wait would stop the timer and the count would not reach 20.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(1);
        ASSERT_TRUE(runUntil([&] { return ticks >= 20 && rig.saver.held > 0; }));
        EXPECT_TRUE(t.attempts.empty()) << "attempted before its file was written";
        EXPECT_FALSE(queue.idle());
        rig.saver.hold = false;
        // One attempt and not two, though both entries are now free to be written: the second
        // waits for the first one's answer, which does not come in this test.
        ASSERT_TRUE(runUntil([&] { return t.attempts.size() == 1; }));
        EXPECT_EQ(t.attempts[0].id, first);
        const auto markOf = [](const QByteArray& file) {
            return QJsonDocument::fromJson(file).object().value(u"handedOverAt").toString();
        };
        if (!marksItself) {
            EXPECT_FALSE(markOf(t.attempts[0].fileAtAttempt).isEmpty()) << "the queue's mark is not on disk";
        } else {
            EXPECT_TRUE(markOf(t.attempts[0].fileAtAttempt).isEmpty()) << "marked before the hand-over";
            rig.saver.hold = true;
            t.handOver();
            // The count already stood at one from the first hold, so more than one means that the
            // mark's own write has reached the saver and is waiting there.
            ASSERT_TRUE(runUntil([&] { return rig.saver.held > 1; }));
            runFor(20);
            EXPECT_TRUE(t.marks.empty()) << "the mark answered before the writer";
            rig.saver.hold = false;
            ASSERT_TRUE(runUntil([&] { return t.marks.size() == 1; }));
            EXPECT_TRUE(t.marks[0]);
            EXPECT_FALSE(markOf(t.fileOf(first)).isEmpty());
        }
        // Killed during the attempt: the next start names the delivery as possibly twice.
        rig.start();
        // Only the first entry carries a mark. The second was never handed over, so it is loaded
        // without the warning, and both wait again.
        EXPECT_EQ(rig.logText().count(u"it may arrive twice"_s), 1) << marksItself << rig.logText().toStdString();
        EXPECT_EQ(rig.queue->waitingCount(), 2);
    }
}

// A write that fails stops every target: one line, one box, nothing handed over; a mark that cannot
// be written is answered false and the attempt does not count; the writes owed are tried again on
// the schedule and the sending resumes by itself.
TEST(DeliveryQueue, AFailedWriteStopsTheSendingUntilTheWritesSucceed) {
    QueueRig rig;
    DeliveryQueue& queue = rig.start();
    // One target marks itself, so the failed mark can be seen in its answer; the other has no
    // failed mark of its own and shows that the stop covers every target.
    RecordingTarget t(u"t"_s, rig.folder(), true), other(u"other"_s, rig.folder(), false);
    queue.addTarget(t, nullptr);
    queue.addTarget(other, nullptr);
    const QString id = rig.add(u"t"_s, u"page"_s);
    ASSERT_TRUE(runUntil([&] { return t.attempts.size() == 1; }));
    // Set only once the attempt has begun, so the entry is already on disk without a mark and the
    // mark is the first write to fail.
    rig.saver.failing = true;
    t.handOver();
    ASSERT_TRUE(runUntil([&] { return t.marks.size() == 1; }));
    EXPECT_FALSE(t.marks[0]) << "a mark that is not on disk answered as written";
    t.answer({DeliveryOutcome::Kind::Retry, u"not sent: its record could not be written"_s, {}, {}});
    rig.add(u"other"_s, u"other page"_s);
    // Idle here means that nothing is under way, not that nothing waits: both entries are still in
    // the outbox.
    ASSERT_TRUE(runUntil([&] { return queue.idle(); }));
    EXPECT_TRUE(queue.waitsForWrites());
    EXPECT_TRUE(other.attempts.empty());
    // More than one write is owed by now, the first entry's and the new one's, yet only one box
    // may appear.
    ASSERT_EQ(rig.notices.shown.size(), 1u);
    EXPECT_TRUE(rig.notices.shown[0].text.startsWith(u"cannot write: "_s));
    EXPECT_TRUE(rig.logText().contains(u"waits until its record can be written"_s));
    // The file is still the one written before the disk failed, with an empty list of attempts.
    EXPECT_EQ(QJsonDocument::fromJson(t.fileOf(id)).object().value(u"attempts").toArray().size(), 0);
    rig.later(1);
    ASSERT_TRUE(runUntil([&] { return queue.idle(); }));
    EXPECT_TRUE(queue.waitsForWrites()); // still failing
    rig.saver.failing = false;
    // The waits between the tries to write grow like those between deliveries: one minute after
    // the first failure, then two.
    rig.later(2);
    ASSERT_TRUE(runUntil([&] { return t.attempts.size() == 2 && other.attempts.size() == 1; }));
    EXPECT_FALSE(queue.waitsForWrites());
    // This target asks for its mark only at the hand-over, so at the start of its second attempt
    // the file must hold none.
    EXPECT_EQ(QJsonDocument::fromJson(t.attempts[1].fileAtAttempt).object().value(u"handedOverAt").toString(), QString())
        << "a mark that did not go stays on disk";
    // Still one box and one log line, although the writes failed again a minute later.
    EXPECT_EQ(rig.notices.shown.size(), 1u);
    EXPECT_EQ(rig.logText().count(u"cannot write"_s), 1) << rig.logText().toStdString();
    EXPECT_TRUE(rig.logText().contains(u"sending resumes"_s));
}

} // namespace
