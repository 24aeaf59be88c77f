// Runs the built vorlix-card as a process, as people and scripts do.

#include "cardsim/SimCard.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include <sys/stat.h>

using cardsim::Card;
namespace fs = std::filesystem;

namespace {

struct Result {
    int exitCode = -1;
    QString out, err;
};

// The arguments go to the tool as a list with no shell between, so a text with blanks or signs
// arrives as one argument. The checks here are EXPECTs, so a run that goes wrong is recorded as a
// failure and the caller still gets a Result to look at.
Result runTool(const QStringList& args) {
    QProcess process;
    process.start(QString::fromUtf8(VORLIX_CARD_TOOL), args);
    // False when the tool can't be started as well as when it is still running after 60 seconds,
    // so a hung tool fails the test instead of stopping the whole run.
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    // A crash is checked apart from the exit code, which tells nothing once a process has died
    // that way.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The two channels are kept apart, as the tests check that a list leaves no errors and that an
    // error leaves the output empty.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Binary mode keeps each byte as it is on disk, which the before-and-after comparisons need. A
// file that can't be opened gives an empty string.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A list line's text column: the text and blanks, 100 characters.
QString textColumn(const QString& text) {
    // Counted in QString characters, not in bytes of code page 932. Fifty あ are 100 bytes there
    // but 50 characters here, so 50 blanks follow them; the text must not be longer than 100
    // characters.
    return text + QString(100 - text.size(), u' ');
}

// Gives each test a temporary folder of its own and a path in it for one card. The tests change
// the card through the tool's processes and then look at it through the files or the card library.
class VorlixCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        // Just a path: nothing is created here, so that `init` and `demo` find no card there yet.
        card_ = temp_.filePath(QStringLiteral("card"));
    }

    fs::path cardPath() const { return fs::path(card_.toStdString()); }
    // Opens the card anew at each call, since the tool's processes change the folder between two
    // looks. The callers dereference the result directly, so the card must already have been made.
    std::optional<Card> openCard() const { return Card::open(cardPath(), nullptr); }

    // Deletes the folder and the card in it when the test's object is destroyed.
    QTemporaryDir temp_;
    QString card_;
};

// Follows three pages from the command line into the card's memory, then through a refresh into
// MESSAGE.DAT, and checks the list at both stages.
TEST_F(VorlixCardTest, PageReachesTheListAfterARefresh) {
    ASSERT_EQ(runTool({q("init"), card_}).exitCode, 0);
    const QString fifty = QString(50, u'あ'); // 100 bytes, the most a page holds
    // The three orders of folder, options and text must all work. The dates take a leap day and
    // both ends of the years a page can have, 1997 and 2251. In the last one `--` ends the
    // options, so that a text which itself begins with two hyphens is taken as text.
    const QStringList pages[] = {
        {q("page"), card_, q("--call"), q("B"), q("--at"), q("2024-02-29 23:59"), q("会議は15時から")},
        {q("page"), q("--at"), q("1997-01-01 00:00"), card_, fifty},
        {q("page"), card_, q("--at"), q("2251-12-31 09:05"), q("--call"), q("C"), q("--"), q("--ｶﾀｶﾅ ok")},
    };
    // One after the other, as the order of arrival gives the numbers 1, 2 and 3 expected below.
    for (const QStringList& args : pages) {
        const Result r = runTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }

    // The year is shown by its last two digits, so 2251 becomes 51. The hour is filled with a
    // blank and not a zero, so 00:00 is shown as " 0:00" and 09:05 as " 9:05".
    const QStringList expected = {
        q("♪  1  24/02/29  23:59  ") + textColumn(q("会議は15時から")),
        q("♪  2  97/01/01   0:00  ") + textColumn(fifty),
        q("♪  3  51/12/31   9:05  ") + textColumn(q("--ｶﾀｶﾅ ok")),
    };
    // The pages wait in the card's memory; MESSAGE.DAT has them only after a refresh, and
    // --memory lists them as that refresh will write them, changing nothing.
    Result listed = runTool({q("list"), card_});
    // A list with no messages is a success with no output, not an error.
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.out.isEmpty()) << listed.out.toStdString();
    const std::string fileBefore = readBytes(cardPath() / "MESSAGE.DAT");
    // The option is taken both after and before the folder.
    for (const QStringList& args : {QStringList{q("list"), card_, q("--memory")}, QStringList{q("list"), q("--memory"), card_}}) {
        listed = runTool(args);
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        EXPECT_EQ(listed.out, expected.join(u'\n') + u'\n');
    }
    // Compared inside EXPECT_TRUE, so a failure doesn't print the file's binary content.
    EXPECT_TRUE(readBytes(cardPath() / "MESSAGE.DAT") == fileBefore);

    // The refresh is done through the library. The opened card lives until the end of this
    // statement, and the tool's next process reads what it left in the folder.
    ASSERT_TRUE(openCard()->refresh());
    listed = runTool({q("list"), card_});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, expected.join(u'\n') + u'\n');

    // The memory holds the newest page first, the other way round from the list: memory[0] is the
    // third page sent and memory[2] the first.
    const std::vector<cardsim::Page> memory = openCard()->messages();
    ASSERT_EQ(memory.size(), 3u);
    EXPECT_EQ(memory[0].callType, 'C');
    // The second page was sent without `--call`, which gives A.
    EXPECT_EQ(memory[1].callType, 'A');
    EXPECT_EQ(memory[2].callType, 'B');
    // Years are counted from 1996: 2251 - 1996 = 255, the most one byte holds, and 1997 gives 1.
    EXPECT_EQ(memory[0].year, 255);
    EXPECT_EQ(memory[1].year, 1);
    EXPECT_EQ(memory[2].text, "\x89\xEF\x8B\x63\x82\xCD\x31\x35\x8E\x9E\x82\xA9\x82\xE7"); // code page 932
}

TEST_F(VorlixCardTest, PageWithoutATimeIsStampedNow) {
    ASSERT_EQ(runTool({q("init"), card_}).exitCode, 0);
    // The times just before and after the call enclose the stamp, so the test needs no fixed
    // clock.
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(runTool({q("page"), card_, q("now")}).exitCode, 0);
    const QDateTime after = QDateTime::currentDateTime();

    // at(0) throws on an empty list, so a lost page fails the test here.
    const cardsim::Page p = openCard()->messages().at(0);
    EXPECT_EQ(p.callType, 'A');
    EXPECT_EQ(p.state, 0x00);
    EXPECT_EQ(p.number, 1u);
    const QDateTime stamped(QDate(1996 + p.year, p.month, p.day), QTime(p.hour, p.minute));
    // A page keeps no seconds. One sent at 10:00:42 is stamped 10:00, which would seem earlier
    // than `before` unless that is cut down to its minute too.
    const auto minute = [](QDateTime t) {
        t.setTime(QTime(t.time().hour(), t.time().minute()));
        return t;
    };
    EXPECT_GE(stamped, minute(before));
    EXPECT_LE(stamped, minute(after));
}

// Each wrong call must give its exit status and one line of explanation, and leave the card and
// the other folders as they were.
TEST_F(VorlixCardTest, ErrorsSayWhyAndChangeNothing) {
    ASSERT_EQ(runTool({q("init"), card_}).exitCode, 0);
    // With a page in memory and a refresh done, both files have content that a failing command
    // could spoil.
    ASSERT_EQ(runTool({q("page"), card_, q("kept")}).exitCode, 0);
    ASSERT_TRUE(openCard()->refresh());
    // Two wrong targets: a folder that exists but is no card, and a path where nothing exists.
    const QString plain = temp_.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    const QString missing = temp_.filePath(QStringLiteral("missing"));
    const std::string memoryBefore = readBytes(cardPath() / ".card" / "memory.dat");
    const std::string fileBefore = readBytes(cardPath() / "MESSAGE.DAT");

    // Status 2 is for a command line that can't be understood, 1 for a proper request that can't
    // be done. So February 30th gives 2, as it is no date, while 1996-12-31 is one but outside the
    // years a page can hold and gives 1. Fifty あ and one more letter are 50 * 2 + 1 = 101 bytes,
    // one too many. `says` is a part of the message, not the whole.
    const struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "command"},
        {{q("frobnicate")}, 2, "unknown command"},
        {{q("init")}, 2, "one folder"},
        {{q("init"), card_}, 1, "already a card"},
        {{q("demo"), card_}, 1, "already a card"},
        {{q("list"), plain}, 1, "not a card"},
        {{q("list"), missing}, 1, "no such folder"},
        {{q("list"), plain, q("--memory")}, 1, "not a card"},
        {{q("list"), card_, q("--bogus")}, 2, "one folder"},
        {{q("page"), card_}, 2, "folder and a text"},
        {{q("page"), card_, q("a"), q("b")}, 2, "one text"},
        {{q("page"), card_, q("--bogus"), q("a")}, 2, "unknown option"},
        {{q("page"), card_, q("a"), q("--call")}, 2, "needs a value"},
        {{q("page"), card_, q("--call"), q("D"), q("a")}, 2, "A, B or C"},
        {{q("page"), card_, q("--call"), q("a"), q("a")}, 2, "A, B or C"},
        {{q("page"), card_, q("--at"), q("2024-02-30 10:00"), q("a")}, 2, "YYYY-MM-DD HH:MM"},
        {{q("page"), card_, q("--at"), q("2024-02-01 24:00"), q("a")}, 2, "YYYY-MM-DD HH:MM"},
        {{q("page"), card_, q("--at"), q("2024-2-1 9:00"), q("a")}, 2, "YYYY-MM-DD HH:MM"},
        {{q("page"), card_, q("--at"), q("1996-12-31 23:59"), q("a")}, 1, "1997 to 2251"},
        {{q("page"), card_, q("--at"), q("2252-01-01 00:00"), q("a")}, 1, "1997 to 2251"},
        {{q("page"), card_, QString(50, u'あ') + u'a'}, 1, "101 bytes"},
        {{q("page"), card_, q("€ is not in code page 932")}, 1, "code page 932 lacks"},
        {{q("page"), card_, q("한국어")}, 1, "code page 932 lacks"},
        {{q("page"), plain, q("a")}, 1, "not a card"},
        {{q("page"), missing, q("a")}, 1, "no such folder"},
    };
    for (const auto& c : cases) {
        const std::string name = c.args.join(u' ').toStdString();
        const Result r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.status) << name;
        EXPECT_TRUE(r.out.isEmpty()) << name;
        // Beginning with the tool's name, ending in a line break and having just one of them
        // together mean exactly one line.
        EXPECT_TRUE(r.err.startsWith(u"vorlix-card: ") && r.err.endsWith(u'\n') && r.err.count(u'\n') == 1)
            << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << name << ": " << r.err.toStdString();
    }
    // Checked once after all the cases, so a change made by one of them shows here without telling
    // which.
    EXPECT_TRUE(readBytes(cardPath() / ".card" / "memory.dat") == memoryBefore);
    EXPECT_TRUE(readBytes(cardPath() / "MESSAGE.DAT") == fileBefore);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QDir(plain).isEmpty());
}

TEST_F(VorlixCardTest, DemoCardShowsEveryKindOfMessage) {
    const Result made = runTool({q("demo"), card_});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const Result listed = runTool({q("list"), card_});
    ASSERT_EQ(listed.exitCode, 0);
    // Without SkipEmptyParts the last line break would give one more, empty line, and the count
    // would not match the pages.
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    const std::vector<cardsim::Page> pages = openCard()->messages();
    EXPECT_EQ(static_cast<std::size_t>(lines.size()), pages.size());
    EXPECT_GE(pages.size(), 12u);

    std::set<char> callTypes;
    std::set<int> states, daysAgo;
    const QDate today = QDate::currentDate();
    for (const cardsim::Page& p : pages) {
        callTypes.insert(p.callType);
        states.insert(p.state);
        // Anything three or more days old counts as 3, so the set must come out as today,
        // yesterday, the day before and older. A page dated in the future would add a negative
        // number and fail the comparison.
        daysAgo.insert(
            std::min<int>(3, static_cast<int>(QDate(1996 + p.year, p.month, p.day).daysTo(today))));
    }
    EXPECT_EQ(callTypes, (std::set<char>{'A', 'B', 'C'}));
    EXPECT_EQ(states, (std::set<int>{0x00, 0x40, 0x80, 0xC0}));
    EXPECT_EQ(daysAgo, (std::set<int>{0, 1, 2, 3}));

    const QString all = listed.out;
    for (const char* feature : {"$1  ", "♪", "〆", "http://www.example.co.jp/ ", "<<128264000,503112000>>",
                                " yamada@example.co.jp ", "&12&"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(feature))) << feature;
    EXPECT_GE(all.count(q("$2")), 4); // a message in three parts
}

TEST_F(VorlixCardTest, PagesFromSeveralProcessesAtOnceAllArrive) {
    ASSERT_EQ(runTool({q("init"), card_}).exitCode, 0);
    constexpr int kProcesses = 6;
    // A QProcess can't be copied or moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> running;
    // All are started before the first is waited for; otherwise they would run one by one and
    // never meet at the card.
    for (int i = 0; i < kProcesses; ++i) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(QString::fromUtf8(VORLIX_CARD_TOOL), {q("page"), card_, QString::number(i)});
    }
    for (const auto& p : running) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    // A lost page leaves a number out, and two pages given the same number fold into one entry, so
    // with six pages either way the set falls short of six. Which text got which number depends on
    // timing and isn't checked.
    std::set<std::uint32_t> numbers;
    for (const cardsim::Page& p : openCard()->messages())
        numbers.insert(p.number);
    EXPECT_EQ(numbers, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6}));
}

} // namespace

namespace {

// A card folder whose MESSAGE.DAT is not a card's file: `list` says so in one line at once and ends
// with status 1; a huge sparse file is read no further than a card holds. So do the commands that
// read the card's memory (`page`).
TEST_F(VorlixCardTest, ListAnswersAtOnceOnAHostileMessageFile) {
    // `make` puts the odd file in place. An ASSERT inside it leaves just the lambda, so the test
    // goes on after recording the failure.
    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }, 1, "a folder, not a regular file"},
        {"a FIFO", [](const QString& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }, 1,
         "a FIFO, not a regular file"},
        {"a link to /dev/zero", [](const QString& f) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), f)); }, 1,
         "a device, not a regular file"},
        {"a 2 GB sparse file", [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Sets the length without writing data, so the file takes hardly any disk space where
             // the file system supports holes.
             ASSERT_TRUE(file.resize(2LL * 1024 * 1024 * 1024));
         }, 0, ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString card = dir.filePath(QStringLiteral("card"));
        ASSERT_EQ(runTool({q("init"), card}).exitCode, 0);
        const QString file = QDir(card).filePath(QStringLiteral("MESSAGE.DAT"));
        // Whatever `init` left under this name has to go first, as mkfifo and QFile::link refuse a
        // name that is taken.
        QFile::remove(file);
        c.make(file);
        // Started after the file is made, so just the tool's own run is measured.
        QElapsedTimer took;
        took.start();
        const Result r = runTool({q("list"), card});
        EXPECT_LT(took.elapsed(), 5000) << c.name;
        EXPECT_EQ(r.exitCode, c.status) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
        // The sparse file is listed with success, so the rule of one error line doesn't apply to
        // it.
        if (c.status != 0) {
            EXPECT_EQ(r.err.count(u'\n'), 1) << c.name;
        }
    }
    // The card's memory as a FIFO: `page` refuses at once instead of waiting for a writer.
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card"));
    ASSERT_EQ(runTool({q("init"), card}).exitCode, 0);
    const QString memory = QDir(card).filePath(QStringLiteral(".card/memory.dat"));
    // Unlike the removal in the loop this one is asserted: `init` must have made the memory file.
    ASSERT_TRUE(QFile::remove(memory));
    ASSERT_EQ(::mkfifo(QFile::encodeName(memory).constData(), 0600), 0);
    // No stopwatch is needed here: a tool waiting on the FIFO would run into the 60-second limit
    // in runTool.
    const Result r = runTool({q("page"), card, q("hello")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
}

} // namespace
