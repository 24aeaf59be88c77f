/*
 * Runs a simulated card in a temporary folder through its whole life: creating, receiving pages,
 * deleting, marking, refreshing, filling up and refusing damaged memory. Changes go to
 * .card/memory.dat at once and reach MESSAGE.DAT only at a refresh, so the tests read one or the
 * other depending on which step they check. Both are decoded by the raw reader, while messages()
 * gives the card's own view.
 */
#include "RawCardFile.h"

#include "cardsim/DriveMap.h"
#include "cardsim/SimCard.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using cardsim::Card;
using cardsim::Page;
namespace fs = std::filesystem;

namespace {

// 49341 bytes: the header and all 411 slots. The files keep this size however few messages they
// hold.
constexpr std::size_t kFileSize = 21 + 411 * 120;

// Replaces the file's contents. The stream closes on return, so the card can read the bytes
// straight away.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test starts with a new, empty card. dir_ and card_ refer to the card made last, so a test
// that calls makeCard() again moves all the helpers over to the new one.
class SimCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        makeCard("card");
    }

    // Makes and opens a new card in the folder NAME of the test's temporary folder.
    void makeCard(const std::string& name) {
        dir_ = fs::path(temp_.path().toStdString()) / name;
        std::string error;
        ASSERT_TRUE(Card::create(dir_, &error)) << error;
        std::optional<Card> card = Card::open(dir_, &error);
        ASSERT_TRUE(card) << error;
        card_.emplace(*card);
    }

    // Receives a page with a fixed date and returns the number the card wrote into it. A refusal
    // is reported but does not end the test, so this is meant for pages that should be accepted.
    std::uint32_t receive(std::string text, std::uint8_t state = 0x00, char callType = 'A') {
        Page p;
        p.state = state;
        p.callType = callType;
        p.year = 30;
        p.month = 12;
        p.day = 20;
        p.hour = 9;
        p.minute = 5;
        p.text = std::move(text);
        std::string error;
        EXPECT_TRUE(card_->receive(p, &error)) << error;
        return p.number;
    }

    RawCardFile messageFile() const { return readRawCardFile(dir_ / "MESSAGE.DAT"); }

    QTemporaryDir temp_;
    fs::path dir_;
    std::optional<Card> card_;
};

TEST_F(SimCardTest, NewCardIsAnEmptyLabelledVolume) {
    const RawCardFile file = messageFile();
    EXPECT_EQ(file.size, kFileSize);
    EXPECT_EQ(file.count, 0);
    EXPECT_EQ(file.firstSlot, 0);
    EXPECT_EQ(cardsim::volumeLabel(dir_), std::optional<std::string>("QVTXCARDVOL"));
    EXPECT_TRUE(card_->messages().empty());
}

// SetUp has already made a card in dir_, so creating one there again must be refused.
TEST_F(SimCardTest, CreateAndOpenRefuseWhatIsNotACardFolder) {
    std::string error;
    EXPECT_FALSE(Card::create(dir_, &error));
    EXPECT_NE(error.find("already a card"), std::string::npos) << error;

    const fs::path plain = fs::path(temp_.path().toStdString()) / "plain";
    fs::create_directory(plain);
    EXPECT_FALSE(Card::open(plain, &error));
    EXPECT_NE(error.find("not a card"), std::string::npos) << error;
    EXPECT_FALSE(Card::open(plain / "missing", &error));
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
}

TEST_F(SimCardTest, PagesReachMessageFileOnlyAtRefresh) {
    Page p;
    p.state = 0x00;
    p.year = 1;
    p.month = 5;
    p.day = 3;
    p.hour = 23;
    p.minute = 59;
    p.callType = 'C';
    // The bytes lie above 0x7F and must come back unchanged, without conversion or trouble from a
    // signed char.
    p.text = "\x82\xa0\x82\xa2"; // あい
    std::string error;
    ASSERT_TRUE(card_->receive(p, &error)) << error;
    EXPECT_EQ(p.number, 1u);
    EXPECT_EQ(receive("second"), 2u);
    EXPECT_EQ(receive("third"), 3u);

    // The pages are already in the card's memory and have their numbers, yet the message file
    // still shows none.
    EXPECT_EQ(messageFile().count, 0);
    ASSERT_TRUE(card_->refresh());

    const RawCardFile file = messageFile();
    ASSERT_EQ(file.count, 3);
    EXPECT_EQ(file.size, kFileSize);
    // The chain runs from the newest to the oldest, so the numbers fall.
    EXPECT_EQ(file.numbers(), (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_EQ(file.chain.back().nextSlot, 0);
    const RawSlot& oldest = file.chain.back();
    EXPECT_EQ(oldest.state, 0x00);
    EXPECT_EQ(oldest.year, 1);
    EXPECT_EQ(oldest.month, 5);
    EXPECT_EQ(oldest.day, 3);
    EXPECT_EQ(oldest.hour, 23);
    EXPECT_EQ(oldest.minute, 59);
    EXPECT_EQ(oldest.callType, 'C');
    EXPECT_EQ(oldest.text, "\x82\xa0\x82\xa2");
    EXPECT_EQ(file.chain.front().text, "third");
}

TEST_F(SimCardTest, DeleteAndAttributesShowAfterTheNextRefresh) {
    receive("one");
    receive("two");
    receive("three");
    ASSERT_TRUE(card_->refresh());

    EXPECT_TRUE(card_->remove(2));
    EXPECT_TRUE(card_->setAttributes(3, true, true));
    // Both changes succeeded, but the message file must show the old list and the old state until
    // the refresh.
    EXPECT_EQ(messageFile().numbers(), (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_EQ(messageFile().chain.front().state, 0x00);

    ASSERT_TRUE(card_->refresh());
    const RawCardFile file = messageFile();
    EXPECT_EQ(file.numbers(), (std::vector<std::uint32_t>{3, 1}));
    // 0xC0 is the read bit 0x80 together with the protect bit 0x40.
    EXPECT_EQ(file.chain[0].state, 0xC0);
    EXPECT_EQ(file.chain[1].state, 0x00);
}

TEST_F(SimCardTest, AttributeFlagsSetTheState) {
    // The page starts out protected, so the first case, which marks it read without protecting it,
    // must clear 0x40 as well as set 0x80. Each call sets both flags, and the cases run on the
    // same message.
    const std::uint32_t n = receive("x", 0x40);
    const struct {
        bool protect, read;
        std::uint8_t state;
    } cases[] = {{false, true, 0x80}, {true, true, 0xC0}, {true, false, 0x40}, {false, false, 0x00}};
    for (const auto& c : cases) {
        ASSERT_TRUE(card_->setAttributes(n, c.protect, c.read));
        EXPECT_EQ(card_->messages().front().state, c.state) << c.protect << c.read;
    }
}

TEST_F(SimCardTest, CommandsForAMissingMessageChangeNothing) {
    receive("one");
    ASSERT_TRUE(card_->refresh());
    // Comparing the whole memory also catches a stray write that would not show in the list of
    // messages.
    const std::string before = readBytes(dir_ / ".card" / "memory.dat");
    EXPECT_FALSE(card_->remove(7));
    EXPECT_FALSE(card_->setAttributes(7, true, true));
    EXPECT_TRUE(readBytes(dir_ / ".card" / "memory.dat") == before); // unchanged
}

TEST_F(SimCardTest, DeletedSlotIsReusedAndNumbersGoOn) {
    receive("one");   // slot 1
    receive("two");   // slot 2
    receive("three"); // slot 3
    ASSERT_TRUE(card_->remove(2));
    // The number goes on from the highest given out and does not fill the gap left by 2, although
    // the slot is used again.
    EXPECT_EQ(receive("four"), 4u);
    ASSERT_TRUE(card_->refresh());

    const RawCardFile file = messageFile();
    ASSERT_EQ(file.count, 3);
    // The new page took slot 2 and heads the chain, which now runs through slots 2, 3 and 1.
    EXPECT_EQ(file.firstSlot, 2);
    EXPECT_EQ(file.chain[0].text, "four");
    EXPECT_EQ(file.chain[0].nextSlot, 3);
    EXPECT_EQ(file.chain[1].nextSlot, 1);
    EXPECT_EQ(file.chain[2].nextSlot, 0);
}

// Taking a message out relinks its neighbours: newest, middle and oldest. The slot it leaves is all
// zero, the chain's links still run newest first to a 0, and the next page takes the freed slot.
TEST_F(SimCardTest, RemovalAnywhereInTheChainRelinksItsNeighbours) {
    const struct {
        std::uint32_t removed;
        std::vector<std::uint32_t> left;
    } cases[] = {{5, {4, 3, 2, 1}}, {3, {5, 4, 2, 1}}, {1, {5, 4, 3, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        // Each case has its own card, so that page n is again in slot n.
        makeCard("card" + std::to_string(c.removed));
        for (int n = 1; n <= 5; ++n)
            receive("page " + std::to_string(n)); // page n in slot n
        ASSERT_TRUE(card_->remove(c.removed));
        const fs::path memory = dir_ / ".card" / "memory.dat";
        const std::string bytes = readBytes(memory);
        // Number and slot are the same here, so message 3, for example, occupies the 120 bytes
        // from 261.
        const std::size_t at = 21 + (c.removed - 1) * 120;
        EXPECT_EQ(bytes.substr(at, 120), std::string(120, '\0'));

        RawCardFile file = readRawCardFile(memory);
        EXPECT_EQ(file.numbers(), c.left);
        EXPECT_EQ(file.chain.back().nextSlot, 0);

        EXPECT_EQ(receive("six"), 6u);
        file = readRawCardFile(memory);
        std::vector<std::uint32_t> expected = c.left;
        // The new page goes to the front of the chain wherever in the file its slot lies.
        expected.insert(expected.begin(), 6);
        EXPECT_EQ(file.numbers(), expected);
        EXPECT_EQ(file.firstSlot, static_cast<int>(c.removed));
        EXPECT_EQ(file.chain.back().nextSlot, 0);
    }
}

TEST_F(SimCardTest, TextLimits) {
    EXPECT_EQ(receive(std::string(100, 'x')), 1u);
    ASSERT_TRUE(card_->refresh());
    EXPECT_EQ(messageFile().chain.front().text, std::string(100, 'x'));
    EXPECT_TRUE(messageFile().chain.front().textHasNul);

    // The length is given for "a\0b" because a plain literal would end at its NUL and pass as "a".
    // Text of 101 characters would leave no room for the NUL.
    for (const std::string& bad : {std::string(101, 'x'), std::string("a\0b", 3)}) {
        Page p;
        p.text = bad;
        std::string error;
        EXPECT_FALSE(card_->receive(p, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(card_->messages().size(), 1u);
}

TEST_F(SimCardTest, FullCardDropsItsOldestUnprotectedMessagesThenRefuses) {
    // 411 messages, all protected but numbers 2 and 3.
    for (std::uint32_t n = 1; n <= 411; ++n)
        receive("page " + std::to_string(n), n == 2 || n == 3 ? 0x80 : (n % 2 ? 0x40 : 0xC0));
    // State 0x80 makes 2 and 3 read but unprotected. Odd numbers have 0x40 and the other even ones
    // 0xC0, both with the protect bit, so two messages can give way.
    ASSERT_EQ(card_->messages().size(), 411u);

    EXPECT_EQ(receive("makes 2 go", 0x40), 412u);
    EXPECT_EQ(receive("makes 3 go", 0x40), 413u);
    const std::vector<Page> pages = card_->messages();
    ASSERT_EQ(pages.size(), 411u);
    EXPECT_EQ(pages[0].number, 413u);
    EXPECT_EQ(pages[1].number, 412u);
    EXPECT_EQ(pages[pages.size() - 2].number, 4u);
    // Number 1 is the oldest of all but protected, so it outlives 2 and 3.
    EXPECT_EQ(pages.back().number, 1u);
    // Each new page took the slot of the one it pushed out, and the links closed over the gap.
    const RawCardFile raw = readRawCardFile(dir_ / ".card" / "memory.dat");
    ASSERT_EQ(raw.chain.size(), 411u);
    // 413 heads the chain from slot 3 and links to 412 in slot 2. Number 4 used to link to slot 3
    // and must now lead straight to slot 1.
    EXPECT_EQ(raw.firstSlot, 3);
    EXPECT_EQ(raw.chain[1].slot, 2);
    EXPECT_EQ(raw.chain[raw.chain.size() - 2].nextSlot, 1);
    EXPECT_EQ(raw.chain.back().nextSlot, 0);

    const std::string before = readBytes(dir_ / ".card" / "memory.dat");
    Page p;
    p.text = "no room";
    std::string error;
    // All 411 messages are now protected, so nothing may be dropped. The page is refused and the
    // memory stays as it was.
    EXPECT_FALSE(card_->receive(p, &error));
    EXPECT_NE(error.find("full"), std::string::npos) << error;
    EXPECT_TRUE(readBytes(dir_ / ".card" / "memory.dat") == before); // unchanged
}

// A memory that is no card image takes no page and is left as it is: a FIFO, even one whose writer
// holds exactly an image's bytes (they stay unread in it), a link to a device that gives any number of
// bytes, a folder, a file a byte short or a byte long. Each is refused at once.
TEST_F(SimCardTest, AMemoryThatIsNoRegularImageTakesNoPage) {
    const fs::path memory = dir_ / ".card" / "memory.dat";
    const std::string image = readBytes(memory);
    ASSERT_EQ(image.size(), kFileSize);
    // Kept outside the loop because the open descriptor keeps the FIFO and its contents alive
    // after its name is removed from the folder.
    int fifoWriter = -1;
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO holding an image",
         [&] {
             // A failed ASSERT in here leaves only the lambda, not the test. The check of
             // fifoWriter after the loop catches a FIFO that was never opened.
             ASSERT_EQ(::mkfifo(memory.c_str(), 0600), 0);
             fifoWriter = ::open(memory.c_str(), O_RDWR | O_CLOEXEC); // a writer that does not wait
             ASSERT_GE(fifoWriter, 0);
             // The image's 49341 bytes fit in a Linux pipe's default buffer of 65536, so the write
             // does not wait for a reader.
             ASSERT_EQ(::write(fifoWriter, image.data(), image.size()), static_cast<ssize_t>(image.size()));
         }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", memory); }},
        {"a folder", [&] { fs::create_directory(memory); }},
        {"a byte short", [&] { writeBytes(memory, image.substr(0, image.size() - 1)); }},
        {"a byte long", [&] { writeBytes(memory, image + '\0'); }},
    };
    for (const auto& c : cases) {
        // Clears whatever the previous case left, whether file or folder. For a link it removes
        // the link and not its target.
        fs::remove_all(memory);
        c.make();
        Page p;
        p.text = "not taken";
        std::string error;
        EXPECT_FALSE(card_->receive(p, &error)) << c.name;
        EXPECT_NE(error.find("damaged"), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(card_->messages().empty()) << c.name;
        // The refusal must not have put a fresh image in the place of what was there.
        EXPECT_FALSE(fs::is_regular_file(memory) && fs::file_size(memory) == kFileSize) << c.name;
    }
    // The FIFO is gone from the folder, but what its writer put in is still there, unread.
    ASSERT_GE(fifoWriter, 0);
    // If the card had taken the bytes, a blocking read would wait for ever; without blocking it
    // fails and the test reports it.
    ASSERT_EQ(::fcntl(fifoWriter, F_SETFL, O_NONBLOCK), 0);
    // One byte longer than the image, so that a surplus byte would show in the count.
    std::string left(image.size() + 1, '\0');
    EXPECT_EQ(::read(fifoWriter, left.data(), left.size()), static_cast<ssize_t>(image.size()));
    EXPECT_TRUE(left.substr(0, image.size()) == image);
    ::close(fifoWriter);
}

// A memory whose chain does not hold together takes no page and is left byte for byte: a count out
// of range or other than the chain's length, a link out of range, a chain that comes back to a slot
// (to itself, to the newest), an oldest message that links on.
TEST_F(SimCardTest, AMemoryWithABrokenChainTakesNoPage) {
    for (int i = 1; i <= 5; ++i)
        receive("page " + std::to_string(i));
    const fs::path memory = dir_ / ".card" / "memory.dat";
    const std::string image = readBytes(memory);
    const RawCardFile raw = readRawCardFile(memory);
    ASSERT_EQ(raw.chain.size(), 5u);
    // Gives the file offset of the link held by the message at a place in the chain, 0 being the
    // newest. With five pages, place 1 is slot 4, whose link is at 21 + 3 * 120 = 381.
    const auto linkOf = [&](std::size_t place) {
        return 21 + static_cast<std::size_t>(raw.chain[place].slot - 1) * 120;
    };
    const int freeSlot = 6; // slots 1 to 5 hold the pages
    // Each case overwrites one 16-bit field of a good image: the count at byte 10, the first slot
    // at 2, or a slot's link. The free slot 6 is a valid slot number, so "the oldest linking on"
    // can be caught only by noticing that the chain does not end where the count does.
    const struct {
        const char* name;
        std::size_t at;
        int value;
    } cases[] = {
        {"a count of 412", 10, 412},
        {"a negative count", 10, -1},
        {"a count past the chain's end", 10, 6},
        {"a count short of the chain", 10, 4},
        {"no first slot", 2, 0},
        {"a first slot past the card", 2, 412},
        {"a negative link", linkOf(1), -2},
        {"a link past the card", linkOf(2), 412},
        {"a link to itself", linkOf(2), raw.chain[2].slot},
        {"a link back to the newest", linkOf(3), raw.chain[0].slot},
        {"the oldest linking on", linkOf(4), freeSlot},
    };
    for (const auto& c : cases) {
        std::string damaged = image;
        // Low byte first: 412 becomes 9C 01 and -2 becomes FE FF.
        damaged[c.at] = static_cast<char>(c.value & 0xFF);
        damaged[c.at + 1] = static_cast<char>((c.value >> 8) & 0xFF);
        writeBytes(memory, damaged);
        Page p;
        p.text = "not taken";
        std::string error;
        EXPECT_FALSE(card_->receive(p, &error)) << c.name;
        EXPECT_NE(error.find("damaged"), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(readBytes(memory) == damaged) << c.name;
        EXPECT_TRUE(card_->messages().empty()) << c.name;
    }
    // With the good image back, all five messages are readable, which shows that the refusals came
    // from the damaged field alone.
    writeBytes(memory, image);
    EXPECT_EQ(card_->messages().size(), 5u);
}

TEST_F(SimCardTest, ConcurrentChangesLoseNothing) {
    // Each thread opens the card's lock on its own, as separate processes do.
    constexpr int kThreads = 4, kPagesEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < kPagesEach; ++i) {
                // Opened anew for each page, so the threads share no Card object and meet only in
                // the files.
                std::optional<Card> own = Card::open(dir_, nullptr);
                Page p;
                p.text = "page";
                EXPECT_TRUE(own && own->receive(p, nullptr));
                EXPECT_TRUE(own && own->refresh());
            }
        });
    for (std::thread& t : threads)
        t.join();

    // A set drops duplicates. 40 different numbers with 40 as the highest mean that 1 to 40 were
    // each given once, with no page lost and no number used twice.
    std::set<std::uint32_t> numbers;
    for (const Page& p : card_->messages())
        numbers.insert(p.number);
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kThreads * kPagesEach));
    EXPECT_EQ(*numbers.rbegin(), static_cast<std::uint32_t>(kThreads * kPagesEach));
    // Each thread refreshes after its own page, so whichever refresh comes last must already find
    // all 40 in the memory.
    EXPECT_EQ(messageFile().count, kThreads * kPagesEach);
}

} // namespace
