// The pieces of `vorlix-card feed`: decoder lines, the accept file and the feed onto a real
// simulated card.

#include "FakeClock.h"
#include "text/Cp932.h"
#include "tools/AcceptList.h"
#include "tools/DecoderLine.h"
#include "tools/FeedInput.h"
#include "tools/PagerFeed.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace feed;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each line must give a page with the text as printed: control names such as <CR> and leading
// blanks stay in it, since cleanPageText deals with them later. POCSAG lines give a function from
// 0 to 3; FLEX lines have none, so the field is empty there.
TEST(DecoderLineTest, EveryFormTheDecoderPrints) {
    using K = PageKind;
    const struct {
        const char* line;
        const char* protocol;
        // A FLEX group page names several addresses on one line. The last one in the table,
        // 4297068542, is above 4294967295 and needs the 64-bit type.
        std::vector<std::uint64_t> addresses;
        std::optional<int> function;
        K kind;
        const char* text;
    } cases[] = {
        {"POCSAG1200: Address: 1234567  Function: 3  Alpha:   Hello <CR><LF>world",
         "POCSAG1200",
         {1234567},
         3,
         K::Alpha,
         "Hello <CR><LF>world"},
        {"POCSAG512: Address:      77  Function: 0  Numeric: 0123 456-",
         "POCSAG512",
         {77},
         0,
         K::Numeric,
         "0123 456-"},
        {"POCSAG2400: Address:       8  Function: 2  Skyper:  Hi", "POCSAG2400", {8}, 2, K::Alpha, "Hi"},
        {"POCSAG1200: Address: 2097151  Function: 1 ", "POCSAG1200", {2097151}, 1, K::Tone, ""},
        {"POCSAG1200: Address: 1234567  Function: 3  Alpha:      leading blanks",
         "POCSAG1200",
         {1234567},
         3,
         K::Alpha,
         "   leading blanks"},
        {"FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012|001234567|ALN|a|b &12& c",
         "FLEX",
         {1234567},
         {},
         K::Alpha,
         "a|b &12& c"},
        {"FLEX|2026-12-20 12:00:00|3200/4/F/C|15.127|002029568 000000042 4297068542|ALN|group",
         "FLEX",
         {2029568, 42, 4297068542},
         {},
         K::Alpha,
         "group"},
        {"FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] NUM 0123",
         "FLEX",
         {1234567},
         {},
         K::Numeric,
         "0123"},
        {"FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] TON 012",
         "FLEX",
         {1234567},
         {},
         K::Numeric,
         "012"},
        {"FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] TON ", "FLEX", {1234567}, {}, K::Tone, ""},
        // The prefixes of --label and --timestamp.
        {"XX: 2026-12-20 12:11:12: POCSAG1200: Address: 5  Function: 0  Numeric: 9",
         "POCSAG1200",
         {5},
         0,
         K::Numeric,
         "9"},
        {"2026-12-20 12:11:12: FLEX|2026-12-20 12:11:12|1600/2/K/A|05.012|000000009|ALN|x",
         "FLEX",
         {9},
         {},
         K::Alpha,
         "x"},
    };
    for (const auto& c : cases) {
        const ParsedLine parsed = parseDecoderLine(q(c.line));
        // Ends the test when there is no page, because the checks below read through parsed.page.
        ASSERT_TRUE(parsed.page) << c.line << ": " << parsed.skipped.toStdString();
        EXPECT_TRUE(parsed.skipped.isEmpty()) << c.line;
        EXPECT_EQ(parsed.page->protocol, q(c.protocol)) << c.line;
        EXPECT_EQ(parsed.page->addresses, c.addresses) << c.line;
        EXPECT_EQ(parsed.page->function, c.function) << c.line;
        EXPECT_EQ(parsed.page->kind, c.kind) << c.line;
        EXPECT_EQ(parsed.page->text, q(c.text)) << c.line;
    }
}

TEST(DecoderLineTest, OtherLinesAreSkippedAndSayWhy) {
    // Most of these are one step away from a valid line: a wrong letter case, a missing address, a
    // function of 4, an unknown rate or type. None may be read as a page with a guessed value, and
    // all give the same reason.
    const char* const notPages[] = {
        "",
        "Enabled demodulators: POCSAG1200 FLEX",
        "POCSAG1200: Address:       -  Function: -  ",           // a partial decode without an address
        "POCSAG1200: Address: 1234567  Function: 4  Alpha:   x", // two function bits only
        "POCSAG1200: Address: 1234567  Function: 3  Beta:    x",
        "POCSAG1200: Address:  Function: 3  Alpha:   x",
        "POCSAG1200: Address: 1234567890123  Function: 3  Alpha:   x", // far too many digits
        "POCSAG9600: Address: 1234567  Function: 3  Alpha:   x",
        "pocsag1200: Address: 1234567  Function: 3  Alpha:   x",
        "FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012|001234567|XYZ|text",
        "FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012||ALN|text",
        "FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012|12a|ALN|text",
        "FLEX|2026-12-20 12:00:00|1600/2/K/A",
        "FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [] NUM 1",
        "FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] NUMBER 1",
        "FLEX: Locked",
        "a: b: c: d: e: POCSAG1200: Address: 5  Function: 0  Numeric: 9", // more prefixes than the decoder
                                                                          // writes
    };
    for (const char* line : notPages) {
        const ParsedLine parsed = parseDecoderLine(q(line));
        EXPECT_FALSE(parsed.page) << line;
        EXPECT_EQ(parsed.skipped, q("not a page line")) << line;
    }
    // This line is a well-formed FLEX page of a type that carries no readable text, so it is
    // skipped with a reason of its own instead of "not a page line".
    const ParsedLine unknown =
        parseDecoderLine(q("FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] UNK 0a"));
    EXPECT_FALSE(unknown.page);
    EXPECT_TRUE(unknown.skipped.contains(u"no text"));
}

TEST(DecoderLineTest, CleanTextDropsControlsAndKeepsWordsApart) {
    // Line ends and tabs become blanks, a CR LF pair counting as one: "here<CR><LF>new" gets one
    // blank, but "c<CR><CR>d" gets two. Other controls vanish without a blank, so "bell<BEL>s"
    // becomes "bells". Names match only in full and in capitals. Trailing blanks go, leading ones
    // stay.
    const struct {
        const char* printed;
        const char* clean;
    } cases[] = {
        {"Second page & more<NUL><NUL>", "Second page & more"},
        {"Tab<HT>here<CR><LF>new line", "Tab here new line"},
        {"a<LF>b<CR>c<CR><CR>d", "a b c  d"},
        {"bell<BEL>s<DEL>!<ESC><US><SOH>", "bells!"},
        {"raw\tcontrols\r\nand\x07 bytes\x7F", "raw controls and bytes"},
        {"not names: <x> <NULL> <cr> <LF", "not names: <x> <NULL> <cr> <LF"},
        {"trailing   ", "trailing"},
        {"  leading", "  leading"},
        {"<SO>shift<SI>", "shift"},
        {"\xC2\x85next line C1\xC2\x9F", "next line C1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanPageText(q(c.printed)), q(c.clean)) << c.printed;
}

TEST(AcceptListTest, AddressesWithOrWithoutACallType) {
    // One text mixes what a hand-edited file may hold: CR LF and LF ends, blanks or tabs around
    // the fields, empty lines and comments after an entry. Leading zeros do not count, so
    // 0001234568 is address 1234568.
    QString error;
    const std::optional<AcceptList> list = AcceptList::parse(
        u"# comment\r\n1234567\r\n  0001234568 B   # capcode as FLEX prints it\n\t42\tC\n\n99 A", &error);
    ASSERT_TRUE(list) << error.toStdString();
    EXPECT_FALSE(list->takesEverything());
    // Without a call type in the list the function decides: 0 is A, 1 is B, 2 and 3 are both C,
    // and no function (FLEX) is A. A listed type wins over the function, so 1234568 with function
    // 3 is still B. Address 7 is not listed and gets no call type, which means the page is not for
    // this card.
    const struct {
        std::uint64_t address;
        std::optional<int> function;
        std::optional<char> callType;
    } cases[] = {
        {1234567, 0, 'A'}, {1234567, 1, 'B'}, {1234567, 2, 'C'}, {1234567, 3, 'C'}, {1234567, {}, 'A'},
        {1234568, 0, 'B'}, {1234568, 3, 'B'}, {42, 0, 'C'},      {99, 2, 'A'},      {7, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list->callTypeFor(c.address, c.function), c.callType) << c.address;

    // No address at all (the file init writes): every page, default call types.
    const std::optional<AcceptList> example = AcceptList::parse(AcceptList::exampleFile(), &error);
    ASSERT_TRUE(example);
    // A list without entries takes everything; it does not take nothing. A file whose entries are
    // all commented out therefore opens the card to every address.
    EXPECT_TRUE(example->takesEverything());
    EXPECT_EQ(example->callTypeFor(5, 1), 'B');
    EXPECT_EQ(example->callTypeFor(5, {}), 'A');
}

TEST(AcceptListTest, AMalformedLineIsRefusedByNumber) {
    // Lines are counted from 1, and the message quotes the offending word so that the user can
    // find it. The call type must be a capital letter, and signs are refused along with letters.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"1\nabc\n", "line 2: \"abc\" is not a pager address"},
        {"12 D", "line 1: the call type is A, B or C, not \"D\""},
        {"12 a", "not \"a\""},
        {"12 A B", "at most a call type"},
        {"-12", "not a pager address"},
        {"+12", "not a pager address"},
        {"1234567890123", "not a pager address"},
        {"１２", "not a pager address"}, // full-width digits
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that a message left from the one before cannot satisfy
        // the check.
        QString error;
        EXPECT_FALSE(AcceptList::parse(q(c.text), &error)) << c.text;
        EXPECT_TRUE(error.contains(q(c.says))) << c.text << ": " << error.toStdString();
    }
}

TEST(CardTextTest, UnencodableMarkedAndLongTextCutAtACharacter) {
    // Starts as true so that the first call must clear it; a function that only ever set the flag
    // would fail here.
    bool cut = true;
    EXPECT_EQ(PagerFeed::cardText(q("ｶﾀｶﾅ and 漢字"), &cut), cp932::encode(q("ｶﾀｶﾅ and 漢字")).bytes);
    EXPECT_FALSE(cut);
    // "€" and a character beyond the code page's plane: one mark each; "〜" (U+301C) is the card's ～.
    EXPECT_EQ(PagerFeed::cardText(q("a€b😀c〜"), &cut), cp932::encode(q("a〓b〓c～")).bytes);
    EXPECT_FALSE(cut);
    // Exactly 100 bytes is the longest text that passes whole. At 120 the first 100 remain and the
    // flag is set.
    EXPECT_EQ(PagerFeed::cardText(QString(100, u'x'), &cut).size(), 100);
    EXPECT_FALSE(cut);
    EXPECT_EQ(PagerFeed::cardText(QString(120, u'x'), &cut), QByteArray(100, 'x'));
    EXPECT_TRUE(cut);
    // Every ASCII character but NUL is its own byte, as the code page has it.
    for (char16_t from : {char16_t{0x01}, char16_t{0x40}}) {
        // The 127 characters go in two runs of 64, 0x01 to 0x40 and 0x40 to 0x7F, because all of
        // them at once would pass the 100 bytes and be cut.
        QString ascii;
        for (char16_t c = from; c <= from + 0x3F; ++c)
            ascii += QChar(c);
        EXPECT_EQ(PagerFeed::cardText(ascii, &cut), cp932::encode(ascii).bytes);
        EXPECT_FALSE(cut);
    }
    EXPECT_EQ(PagerFeed::cardText(QString(98, u'x') + u"\\~", &cut), QByteArray(98, 'x') + "\\~");
    EXPECT_FALSE(cut);
    // 98 bytes and a double-byte character make exactly 100, so it is kept and only the "a" after
    // it is lost.
    EXPECT_EQ(PagerFeed::cardText(QString(98, u'x') + u"あa", &cut), QByteArray(98, 'x') + "\x82\xA0");
    EXPECT_TRUE(cut);
    // 99 single bytes and a double-byte character: the character does not fit and is not split.
    EXPECT_EQ(PagerFeed::cardText(QString(99, u'x') + u'あ', &cut), QByteArray(99, 'x'));
    // The result is 99 bytes long, below the limit, so the cut shows in the flag and not in the
    // length.
    EXPECT_TRUE(cut);
}

// Gives each test an empty card in a temporary folder, a clock that the test moves by hand and a
// list that collects the feed's notes. A feed from makeFeed works on these members, so it must not
// outlive the fixture.
class PagerFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        dir_ = std::filesystem::path(temp_.filePath(QStringLiteral("card")).toStdString());
        ASSERT_TRUE(cardsim::Card::create(dir_, nullptr));
        card_ = cardsim::Card::open(dir_, nullptr);
        ASSERT_TRUE(card_);
    }

    PagerFeed makeFeed(const char* accept) {
        QString error;
        std::optional<AcceptList> list = AcceptList::parse(q(accept), &error);
        // An EXPECT, because ASSERT returns without a value and so cannot be used in a function
        // that returns a PagerFeed.
        EXPECT_TRUE(list) << error.toStdString();
        // The callback captures this and appends to notes_, which lets a test see the notes in the
        // order they were made.
        return PagerFeed(*card_, std::move(*list), clock_, [this](const QString& n) { notes_.append(n); });
    }

    QTemporaryDir temp_;
    std::filesystem::path dir_;
    std::optional<cardsim::Card> card_;
    // A fixed time, so that the stamp on a page can be compared exactly.
    FakeClock clock_{QDateTime(QDate(2026, 12, 20), QTime(10, 30))};
    QStringList notes_;
};

TEST_F(PagerFeedTest, ListedAddressesArePagedWithTheirCallTypes) {
    // Address 200 has a fixed call type; the other two take theirs from the function on the line.
    PagerFeed feed = makeFeed("1234567\n200 B\n300\n");
    using O = PagerFeed::Outcome;
    // The FLEX line names two addresses of which only 300 is listed; one match is enough, and the
    // line still makes one page. The last line has no text and arrives as a page with empty text.
    const struct {
        const char* line;
        O outcome;
    } lines[] = {
        {"POCSAG1200: Address: 1234567  Function: 3  Alpha:   &12&Running late<NUL>", O::Paged},
        {"POCSAG1200: Address:     200  Function: 0  Numeric: 0312345678", O::Paged},
        {"POCSAG1200: Address:     999  Function: 3  Alpha:   not ours", O::NotListed},
        {"garbage", O::Skipped},
        {"FLEX|2026-12-20 10:30:00|1600/2/K/A|05.012|000000111 000000300|ALN|group page", O::Paged},
        {"POCSAG1200: Address:     300  Function: 1 ", O::Paged},
    };
    long long n = 0;
    for (const auto& l : lines)
        EXPECT_EQ(feed.takeLine(q(l.line), ++n), l.outcome) << l.line;

    // The newest page is at index 0, so the first line's page is pages[3]. Its function 3 gives C,
    // and its trailing <NUL> is gone from the text.
    const std::vector<cardsim::Page> pages = card_->messages(); // newest first
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[3].text, "&12&Running late");
    EXPECT_EQ(pages[3].callType, 'C');
    EXPECT_EQ(pages[2].text, "0312345678");
    EXPECT_EQ(pages[2].callType, 'B');
    EXPECT_EQ(pages[1].text, "group page");
    EXPECT_EQ(pages[1].callType, 'A');
    EXPECT_EQ(pages[0].text, "");
    EXPECT_EQ(pages[0].callType, 'B');
    for (const cardsim::Page& p : pages) {
        EXPECT_EQ(p.state, 0x00);
        // The card's year counts from 1996, so 2026 is stored as 30.
        EXPECT_EQ(std::tuple(p.year, p.month, p.day, p.hour, p.minute), std::tuple(30, 12, 20, 10, 30));
    }
    // Only the unreadable line leaves a note. A page for another address is counted and otherwise
    // passed over in silence.
    ASSERT_EQ(notes_.size(), 1);
    EXPECT_EQ(notes_[0], q("line 4 skipped, not a page line: garbage"));
    EXPECT_EQ(feed.counts().paged, 4);
    EXPECT_EQ(feed.counts().notListed, 1);
    EXPECT_EQ(feed.counts().skipped, 1);
}

// Counted from the first page, the times are 0 s (taken), 30 s (two repeats), 59 s (repeat) and 60
// s (taken again), then an hour back (taken). With the page for address 6 that makes four pages
// and three repeats.
TEST_F(PagerFeedTest, RepeatsWithinAMinuteAreTakenOnce) {
    // An empty accept text takes every address, so only the repeat rule decides here.
    PagerFeed feed = makeFeed("");
    const QString page = q("POCSAG1200: Address: 5  Function: 3  Alpha:   again");
    const QString sameTextOtherAddress = q("POCSAG1200: Address: 6  Function: 3  Alpha:   again");
    using O = PagerFeed::Outcome;
    EXPECT_EQ(feed.takeLine(page, 1), O::Paged);
    clock_.set(clock_.now().addSecs(30));
    EXPECT_EQ(feed.takeLine(page, 2), O::Repeat);
    // The decoder's control names do not make a repeat a new page.
    EXPECT_EQ(feed.takeLine(QString(page + q("<NUL>")), 3), O::Repeat);
    // The same text to another address is a page of its own: the address is part of what makes a
    // repeat.
    EXPECT_EQ(feed.takeLine(sameTextOtherAddress, 4), O::Paged);
    clock_.set(clock_.now().addSecs(29));
    EXPECT_EQ(feed.takeLine(page, 5), O::Repeat);
    clock_.set(clock_.now().addSecs(1)); // a minute after it was taken
    // The minute runs from the page that was taken, not from the last repeat. If the repeat at 59
    // s had restarted it, this page would be dropped, and a page sent often enough would never be
    // shown again.
    EXPECT_EQ(feed.takeLine(page, 6), O::Paged);
    // A clock set back never folds a page into one "taken later".
    clock_.set(clock_.now().addSecs(-3600));
    EXPECT_EQ(feed.takeLine(page, 7), O::Paged);
    EXPECT_EQ(card_->messages().size(), 4u);
    EXPECT_EQ(feed.counts().repeats, 3);
    EXPECT_TRUE(notes_.isEmpty()) << notes_.join(u'\n').toStdString();
}

TEST_F(PagerFeedTest, ALongTextIsCutAndSaysSo) {
    PagerFeed feed = makeFeed("");
    // 45 characters of two bytes make 90, and the 36 single-byte ones bring it to 126. The cut at
    // 100 leaves room for ten of those, hence the 45 + 10 = 55 characters expected below.
    const QString text =
        QString(45, u'あ') + QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"); // 126 bytes
    EXPECT_EQ(feed.takeLine(QString(q("POCSAG1200: Address: 5  Function: 3  Alpha:   ") + text), 1),
              PagerFeed::Outcome::Paged);
    const std::vector<cardsim::Page> pages = card_->messages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].text, cp932::encode(text.left(55)).bytes.toStdString());
    ASSERT_EQ(notes_.size(), 1);
    EXPECT_TRUE(
        notes_[0].startsWith(u"line 1: the text needs more than the card's 100 bytes and was cut after"))
        << notes_[0].toStdString();
}

TEST_F(PagerFeedTest, ACardThatRefusesIsNotedAndTheFeedGoesOn) {
    // A card whose 411 messages are all protected has no room.
    for (int i = 0; i < cardsim::kCapacity; ++i) {
        cardsim::Page p;
        p.state = 0x40;
        p.year = 30;
        p.text = "kept";
        // Each page must be accepted while there is room; otherwise the refusals below could have
        // another cause than a full card.
        ASSERT_TRUE(card_->receive(p, nullptr));
    }
    PagerFeed feed = makeFeed("");
    // The two lines carry different texts, so the second cannot be taken for a repeat of the
    // first. That it is tried at all, and noted under its own number, shows that a refusal does
    // not end the feed.
    EXPECT_EQ(feed.takeLine(q("POCSAG1200: Address: 5  Function: 3  Alpha:   one"), 1),
              PagerFeed::Outcome::Refused);
    EXPECT_EQ(feed.takeLine(q("POCSAG1200: Address: 5  Function: 3  Alpha:   two"), 2),
              PagerFeed::Outcome::Refused);
    ASSERT_EQ(notes_.size(), 2);
    EXPECT_TRUE(notes_[1].startsWith(u"line 2: the card refused the page: ")) << notes_[1].toStdString();
    EXPECT_EQ(feed.counts().refused, 2);
}

} // namespace

namespace {

// A pipe whose read end the feed reads, as it reads a decoder's output.
struct InputPipe {
    // A value of -1 stands for an end that is not open.
    int read = -1, write = -1;
    InputPipe() {
        int fds[2];
        // With O_CLOEXEC a program started meanwhile does not inherit the ends; a copy of the
        // write end held elsewhere would keep the reader from seeing the end of input.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~InputPipe() {
        closeWriteEnd();
        ::close(read);
    }
    // Closing the write end is what gives the reader its end of input. Setting it to -1 lets the
    // destructor call this again without closing a descriptor number that may by then belong to
    // something else.
    void closeWriteEnd() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

// Collects lines until nextLine() gives nothing. An empty line is still a value, an empty view, so
// it does not end the loop. The bytes are copied because a view does not own them.
std::vector<std::string> linesOf(FeedInput& input) {
    std::vector<std::string> lines;
    while (const std::optional<QByteArrayView> line = input.nextLine())
        lines.emplace_back(line->data(), static_cast<std::size_t>(line->size()));
    return lines;
}

} // namespace

// Lines of every length, across the blocks the input is read in: their ends (LF, CR LF, none at the
// very end) taken off, empty lines kept, a line past the longest cut there and the rest of it dropped.
TEST(FeedInputTest, LinesAcrossReadsWithTheirEndsAndOverlongLinesCut) {
    std::vector<std::string> expected;
    std::string input;
    for (int i = 0; i < 2000; ++i) { // about 120 KB: many blocks, lines split between them
        std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        input += line + (i % 3 == 0 ? "\r\n" : "\n");
        expected.push_back(line);
        if (i % 500 == 0) {
            input += "\n";
            expected.emplace_back();
        }
    }
    // One overlong line gives one entry. The 5000 bytes past the limit must not appear as a line
    // of their own.
    const std::string longest(FeedInput::kLongestLine + 5000, 'L');
    input += longest + "\n";
    expected.push_back(longest.substr(0, FeedInput::kLongestLine));
    input += std::string(3 * FeedInput::kLongestLine, 'M') + "\n"; // cut once, however long
    expected.push_back(std::string(FeedInput::kLongestLine, 'M'));
    // A cut inside a character of two, three or four bytes falls before it, read with its line end
    // or long before; a character that ends at the cut is kept.
    const std::string kana = "\xE3\x81\x82", accent = "\xC3\xA9", beyond = "\xF0\x9F\x98\x80";
    // Sizes are in bytes: before the character, after it, and expected to remain. With the limit
    // L, a three-byte character after L - 1 bytes has one byte inside the limit and is dropped
    // whole, leaving L - 1; after L - 3 bytes it ends exactly at L and stays. The small and the
    // large values of after put the line end near the cut or far beyond it.
    const struct {
        std::size_t before;
        std::string character;
        std::size_t after;
        std::size_t kept;
    } cuts[] = {
        {FeedInput::kLongestLine - 1, kana, 10, FeedInput::kLongestLine - 1},
        {FeedInput::kLongestLine - 2, kana, 10, FeedInput::kLongestLine - 2},
        {FeedInput::kLongestLine - 3, kana, 10, FeedInput::kLongestLine},
        {FeedInput::kLongestLine - 1, accent, 2 * FeedInput::kLongestLine, FeedInput::kLongestLine - 1},
        {FeedInput::kLongestLine - 3, beyond, 2 * FeedInput::kLongestLine, FeedInput::kLongestLine - 3},
        {FeedInput::kLongestLine - 4, beyond, 2 * FeedInput::kLongestLine, FeedInput::kLongestLine},
    };
    for (const auto& cut : cuts) {
        const std::string line = std::string(cut.before, 'C') + cut.character + std::string(cut.after, 'c');
        input += line + "\n";
        expected.push_back(line.substr(0, cut.kept));
    }
    // The last line has no line end and must still be delivered when the input closes.
    input += "after the long lines\nno line end at the end";
    expected.emplace_back("after the long lines");
    expected.emplace_back("no line end at the end");

    InputPipe pipe;
    // Writes from a second thread because the input is larger than a pipe holds by default (64 KB
    // on Linux); in one thread the write would block with nobody reading.
    std::thread writer([&] {
        for (std::size_t done = 0; done < input.size();) {
            // At most 7000 bytes at a time, and write may take fewer, so done advances by what was
            // really written. The pieces end wherever they fall, also inside lines.
            const ssize_t n = ::write(pipe.write, input.data() + done, std::min<std::size_t>(input.size() - done, 7000));
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
        // Without this the last nextLine() would wait for more input and the test would hang.
        pipe.closeWriteEnd();
    });
    FeedInput feed(pipe.read);
    const std::vector<std::string> lines = linesOf(feed);
    // Joined before the ASSERTs below: one of them returning early with the thread still joinable
    // would end the whole process.
    writer.join();
    EXPECT_FALSE(feed.stoppedBySignal());
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[i]) << "line " << i << " of " << lines[i].size() << " bytes, not " << expected[i].size();
}

// A stop signal in a burst of lines already read ends the feed before the next line, not after the
// burst; one that comes while the feed waits for input ends the wait. Afterwards the signals are
// handled as they were before.
TEST(FeedInputTest, AStopEndsTheFeedBeforeTheNextLineAndEndsAWait) {
    // A null new action only reads the present handler, which is compared at the end.
    struct sigaction before{};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    {
        InputPipe pipe;
        std::string burst;
        for (int i = 0; i < 100; ++i)
            burst += "page " + std::to_string(i) + "\n";
        // The burst is 790 bytes and fits in the pipe, so it can be written in one call before
        // anything reads.
        ASSERT_EQ(::write(pipe.write, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
        // Must exist before the signal is raised, because it installs the handler; with the
        // default action SIGTERM would kill the test process.
        FeedInput feed(pipe.read);
        ASSERT_EQ(feed.nextLine(), QByteArrayView("page 0"));
        ASSERT_EQ(feed.nextLine(), QByteArrayView("page 1"));
        std::raise(SIGTERM); // the feed's handler takes it; the process goes on
        EXPECT_FALSE(feed.nextLine());
        EXPECT_TRUE(feed.stoppedBySignal());
        // The stop is lasting: a further call does not go back to the 98 lines still unread.
        EXPECT_FALSE(feed.nextLine());
    }
    // Each round makes a new FeedInput, which must start without the stop of the one before.
    for (int signal : {SIGTERM, SIGINT}) {
        InputPipe pipe; // its write end stays open: the feed waits
        FeedInput feed(pipe.read);
        QElapsedTimer took;
        took.start();
        // From another thread, to the whole process, as `kill` sends it.
        std::thread stopper([signal] {
            // Gives the main thread time to enter its wait, so that the signal meets a blocked
            // read and not a check made before it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), signal);
        });
        EXPECT_FALSE(feed.nextLine());
        stopper.join();
        EXPECT_TRUE(feed.stoppedBySignal()) << signal;
        // The signal comes after about 0.1 s. The wide limit only tells an ended wait from a
        // hanging one, also on a slow machine.
        EXPECT_LT(took.elapsed(), 20000) << signal;
    }
    // By now every FeedInput above has gone out of scope, and the last one must have put back the
    // handler found at the start.
    struct sigaction after{};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
