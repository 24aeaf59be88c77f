// `vorlix-card feed` as a process, fed the way a pager decoder feeds it: lines written by the test,
// and the real decoder's output for a signal the test makes.

#include "PocsagSignal.h"
#include "cardsim/SimCard.h"
#include "text/Cp932.h"
#include "tools/AcceptList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString tool() {
    // The path of the built tool comes in as a macro from the build.
    return QString::fromUtf8(VORLIX_CARD_TOOL);
}

// Gives each test a card made by the tool's own init, so the feed runs on what a user would have.
// The tests drive the tool as a separate process and look at the result by opening the card's
// folder themselves.
class FeedToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        card_ = temp_.filePath(QStringLiteral("card"));
        QProcess init;
        init.start(tool(), {q("init"), card_});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0);
    }

    // Opens the folder anew on each call, so the result shows what the tool's process has written
    // by then.
    std::optional<cardsim::Card> openCard() const {
        return cardsim::Card::open(std::filesystem::path(card_.toStdString()), nullptr);
    }

    // Replaces the file that init wrote. It is closed when the function returns, so its text is on
    // disk before a feed starts.
    void writeAccept(const char* text) const {
        QFile f(card_ + QStringLiteral("/feed.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    struct Result {
        // Stays -1 unless filled in, which is none of the statuses the tests expect.
        int exitCode = -1;
        QString err;
    };
    // Runs the feed to its end on the given input and returns its status and notes. The folder is
    // part of args, so that a test can leave it out.
    Result feed(const QStringList& args, const QByteArray& input) const {
        QProcess p;
        p.start(tool(), QStringList{q("feed")} + args);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        // Ends the input once the written bytes are through. The feed reads until its input ends,
        // so without this the wait below would run out.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    // The card's file as the program's list shows it, after the refresh the program would send.
    QStringList listed() const {
        EXPECT_TRUE(openCard()->refresh());
        QProcess p;
        p.start(tool(), {q("list"), card_});
        EXPECT_TRUE(p.waitForFinished(60000));
        QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Keeps two columns of each line, the number in three places and the text from column 23
        // on, and drops what lies between. Page 1 thus reads "  1 text", with the number
        // right-aligned as in the expected lists.
        for (QString& line : lines)
            line = line.mid(1, 3) + u' ' + line.mid(23).trimmed(); // number and text
        return lines;
    }

    QTemporaryDir temp_;
    QString card_;
};

TEST_F(FeedToolTest, InitWritesTheAcceptFileWithItsRulesAsComments) {
    QFile f(card_ + QStringLiteral("/feed.conf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), feed::AcceptList::exampleFile());
}

TEST_F(FeedToolTest, DecoderLinesOfEveryFormBecomePages) {
    writeAccept("# ours\n1234567\n0000200 B\n300\n");
    const QByteArray input =
        "Enabled demodulators: POCSAG1200 FLEX\n"
        "POCSAG1200: Address: 1234567  Function: 3  Alpha:   &12&Running late<NUL><NUL>\n"
        "POCSAG1200: Address: 1234567  Function: 3  Alpha:   &12&Running late\n"
        "POCSAG1200: Address:     200  Function: 0  Numeric: 0312345678\n"
        "POCSAG1200: Address:     999  Function: 3  Alpha:   for another pager\n"
        "POCSAG1200: Address: 1234567  Function: 7  Alpha:   broken\n"
        "POCSAG1200: Address:     300  Function: 2  Alpha:   " +
        QByteArray(120, 'x') +
        "\n"
        "FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012|000000300|ALN|FLEX text\n"
        "FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [000000200] NUM 0120\r\n"
        "POCSAG1200: Address: 1234567  Function: 1  Alpha:   no line end at the end";
    const Result r = feed({card_}, input);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QStringList expected = {
        q("  1 &12&Running late"), q("  2 0312345678"), q("  3 ") + QString(100, u'x'),
        q("  4 FLEX text"),        q("  5 0120"),       q("  6 no line end at the end"),
    };
    EXPECT_EQ(listed(), expected);
    const std::vector<cardsim::Page> pages = openCard()->messages(); // newest first
    ASSERT_EQ(pages.size(), 6u);
    std::string callTypes;
    // Read backwards to get the order of arrival. CBCABB then follows from function 3, the listed
    // B of 200, function 2, FLEX without a function, the listed B again, and function 1.
    for (auto p = pages.rbegin(); p != pages.rend(); ++p)
        callTypes += p->callType;
    EXPECT_EQ(callTypes, "CBCABB");

    const QStringList notes = r.err.split(u'\n', Qt::SkipEmptyParts);
    // Two skipped lines, one cut text and the summary. The repeat and the page for another address
    // get no line of their own and show only in the summary's counts.
    ASSERT_EQ(notes.size(), 4) << r.err.toStdString();
    EXPECT_EQ(notes[0],
              q("vorlix-card feed: line 1 skipped, not a page line: Enabled demodulators: POCSAG1200 FLEX"));
    EXPECT_TRUE(notes[1].startsWith(u"vorlix-card feed: line 6 skipped, not a page line: POCSAG1200"))
        << r.err.toStdString();
    EXPECT_TRUE(
        notes[2].startsWith(u"vorlix-card feed: line 7: the text needs more than the card's 100 bytes"));
    EXPECT_EQ(notes[3], q("vorlix-card feed: end of input; 6 pages taken, 1 for other addresses, 1 repeats, "
                          "2 lines skipped, 0 refused"));
}

// Pages carry the local time of the machine's zone, which the feed takes once at its start: a zone
// far from UTC, whose offset shows in the hour, for the feed alone.
TEST_F(FeedToolTest, StampsPagesWithTheLocalTimeOfTheZone) {
    writeAccept("1234567\n");
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set only in the child's environment, so the zone of the test process stays as it is.
        env.insert(q("TZ"), QString::fromUtf8(zone));
        p.setProcessEnvironment(env);
        const QDateTime before = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(zone));
        p.start(tool(), {q("feed"), card_});
        ASSERT_TRUE(p.waitForStarted());
        p.write(QByteArray("POCSAG1200: Address: 1234567  Function: 3  Alpha:   in ") + zone + '\n');
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QDateTime after = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(zone));
        // Both rounds use the same card, so the second finds two pages there; the front one is the
        // newest, taken in this round.
        const cardsim::Page page = openCard()->messages().front();
        // The stored year counts from 1996, so 30 is 2026.
        const QDateTime stamped(QDate(1996 + page.year, page.month, page.day), QTime(page.hour, page.minute),
                                QTimeZone(zone));
        // Stamped to the minute: within the minutes the run took.
        const QDateTime beforeMinute(before.date(), QTime(before.time().hour(), before.time().minute()),
                                     QTimeZone(zone));
        // The lower bound is cut to the minute as the stamp is. A run from 10:30:59 to 10:31:01
        // may be stamped 10:30 or 10:31, and 10:30 would fail against the exact start.
        EXPECT_GE(stamped, beforeMinute) << zone;
        EXPECT_LE(stamped, after) << zone;
    }
}

TEST_F(FeedToolTest, StopsBetweenPagesOnSigterm) {
    QProcess p;
    p.start(tool(), {q("feed"), card_});
    ASSERT_TRUE(p.waitForStarted());
    p.write("POCSAG1200: Address: 1  Function: 3  Alpha:   one\n"
            "POCSAG1200: Address: 1  Function: 3  Alpha:   two\n");
    // This only says that the bytes have left the test, not that the feed has read them; hence the
    // polling of the card below.
    ASSERT_TRUE(p.waitForBytesWritten(30000));
    // The input stays open, as a decoder's does; the pages arrive all the same.
    QDeadlineTimer deadline(30000);
    while (openCard()->messages().size() < 2 && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(openCard()->messages().size(), 2u);
    // Still running with both pages stored, so a page reaches the card without waiting for the end
    // of the input.
    EXPECT_EQ(p.state(), QProcess::Running);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    // SIGTERM by its default action would show as a crash here; a normal exit with status 0 means
    // the feed caught it and finished by itself.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("stopped; 2 pages taken"));
}

// A stop in a burst of lines, the input read a block at a time as fast as the card takes them: the
// feed ends after a whole page, long before the input does, and the card holds every page it said it
// took, the last one whole, with no temporary file left beside the memory.
TEST_F(FeedToolTest, AStopInABurstEndsAfterAWholePageAndTheCardIsIntact) {
    // Far more lines than the feed can take before the stop, so that its end cannot be mistaken
    // for the end of the input.
    constexpr int kLines = 20000;
    const QString lines = temp_.filePath(q("burst"));
    {
        // In a scope of its own, so that the file is complete and closed before the feed opens it
        // as its input.
        QFile f(lines);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= kLines; ++i)
            f.write("POCSAG1200: Address: 1  Function: 3  Alpha:   burst page " + QByteArray::number(i) + '\n');
    }
    QProcess p;
    p.setStandardInputFile(lines);
    p.start(tool(), {q("feed"), card_});
    ASSERT_TRUE(p.waitForStarted());
    QDeadlineTimer deadline(30000);
    // Numbers start at 1, so a next number of 20 means 19 pages are stored. The count the feed
    // reports must therefore be at least 19.
    while (openCard()->nextNumber() < 20 && !deadline.hasExpired())
        QThread::msleep(2);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The feed's own count is the measure for everything below: the card has to agree with what
    // the feed said it took.
    const QRegularExpressionMatch stopped = QRegularExpression(q("stopped; (\\d+) pages taken")).match(err);
    ASSERT_TRUE(stopped.hasMatch()) << err.toStdString();
    const int taken = stopped.captured(1).toInt();
    EXPECT_GE(taken, 19);
    EXPECT_LT(taken, kLines);

    const std::optional<cardsim::Card> card = openCard();
    ASSERT_TRUE(card); // the memory is a whole image
    const std::vector<cardsim::Page> pages = card->messages();
    // The card keeps at most kCapacity pages, but the numbers go on rising. After 1000 pages taken
    // it would hold 411, the front one numbered 1000 and the next number 1001.
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(std::min(taken, cardsim::kCapacity)));
    EXPECT_EQ(pages.front().number, static_cast<std::uint32_t>(taken));
    EXPECT_EQ(pages.front().text, "burst page " + std::to_string(taken));
    EXPECT_EQ(card->nextNumber(), static_cast<std::uint32_t>(taken + 1));
    // The exact list of files, hidden ones included, would show any extra file left by an
    // interrupted write.
    EXPECT_EQ(QDir(card_ + q("/.card")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({q("lock"), q("memory.dat")}));
}

TEST_F(FeedToolTest, RefusesWhatItCannotFeed) {
    // A folder that exists but was never set up by init, which is a different case from a missing
    // one.
    const QString plain = temp_.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    const QString badAccept = temp_.filePath(QStringLiteral("bad.conf"));
    {
        QFile f(badAccept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1234567\n12 X\n");
    }
    // Status 2 stands for a command line that is wrong in itself, 1 for a proper one whose folder
    // or accept file cannot be used.
    const struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "feed needs a folder"},
        {{card_, card_}, 2, "one folder"},
        {{card_, q("--accept")}, 2, "--accept needs a file"},
        {{card_, q("--fast")}, 2, "unknown option"},
        {{plain}, 1, "not a card"},
        {{card_, q("--accept"), temp_.filePath(q("missing.conf"))}, 1, "cannot read the accept file"},
        {{card_, q("--accept"), badAccept}, 1, "line 2: the call type is A, B or C"},
    };
    for (const auto& c : cases) {
        // The input is a valid page line that an empty accept list would take, so a feed that went
        // on despite the error would leave a page on the card and fail the last check.
        const Result r = feed(c.args, "POCSAG1200: Address: 1  Function: 3  Alpha:   x\n");
        const std::string name = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, c.status) << name;
        EXPECT_TRUE(r.err.contains(q(c.says))) << name << ": " << r.err.toStdString();
    }
    EXPECT_TRUE(openCard()->messages().empty());
}

// The real decoder on a signal made here: what it prints is what the feed reads.
TEST_F(FeedToolTest, PagesFromTheRealDecoderReachTheCard) {
    const QString decoder = QStandardPaths::findExecutable(q("multimon-ng"));
    if (decoder.isEmpty() || QStandardPaths::findExecutable(q("sox")).isEmpty())
        GTEST_SKIP()
            << "multimon-ng (with sox for WAV input) is not installed; ./scripts/test.sh installs it";

    // Address, function, whether the text is numeric, and the text. With 777777 not on the list
    // and the fifth message equal to the first, three pages remain.
    const std::vector<pocsag::Message> sent = {
        {1234567, 3, false, q("&12&Meeting moved to 15:00, room 2")},
        {1234567, 1, false, q("Call the office")},
        {200, 0, true, q("0312345678")},
        {777777, 3, false, q("For another pager")},
        {1234567, 3, false, q("&12&Meeting moved to 15:00, room 2")}, // the network's repeat
    };
    const QString wavPath = temp_.filePath(q("pages.wav"));
    {
        QFile f(wavPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pocsag::wav(pocsag::transmission(sent)));
    }
    writeAccept("1234567\n200\n");

    QProcess decode, feed;
    // Joins the two processes like a shell pipe and has to be set before either starts. When the
    // decoder exits, its end closes and the feed sees the end of its input.
    decode.setStandardOutputProcess(&feed);
    decode.start(decoder, {q("-t"), q("wav"), q("-a"), q("POCSAG1200"), wavPath});
    feed.start(tool(), {q("feed"), card_});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    ASSERT_TRUE(feed.waitForFinished(60000));
    const QString notes = QString::fromUtf8(feed.readAllStandardError());
    EXPECT_EQ(feed.exitCode(), 0) << notes.toStdString();

    const QStringList expected = {q("  1 &12&Meeting moved to 15:00, room 2"), q("  2 Call the office"),
                                  q("  3 0312345678")};
    EXPECT_EQ(listed(), expected) << notes.toStdString();
    std::string callTypes;
    for (const cardsim::Page& p : openCard()->messages())
        callTypes += p.callType;
    EXPECT_EQ(callTypes, "ABC"); // newest first: function 0, 1, 3
    EXPECT_TRUE(notes.contains(u"3 pages taken, 1 for other addresses, 1 repeats")) << notes.toStdString();
}

// A POCSAG codeword has 21 bits of content above 11 check bits. The shift by 11 throws the check
// bits away, and codeword() must compute the same ones again, giving back the full 32-bit word.
TEST(PocsagSignalTest, CodewordsCarryTheirCheckBits) {
    // The idle word and an address word of a known pager, as the code defines them.
    EXPECT_EQ(pocsag::codeword(0x7A89C197u >> 11), 0x7A89C197u);
    EXPECT_EQ(pocsag::codeword(0x7CD215D8u >> 11), 0x7CD215D8u);
}

} // namespace
