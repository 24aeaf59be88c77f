/*
 * Drives the simulated pager card through the same raw byte buffers a client would send. The
 * fixture creates a card in a temporary directory and opens it twice: as a Card, which receives
 * pages and lists messages, and as a Driver, which answers requests. A pager command travels in
 * two steps: a 28-byte request carries the 32-bit addresses of a 29-byte command and a 138-byte
 * reply, so both blocks must lie in low memory. Results are then checked in the request buffer,
 * the reply, the request log and MESSAGE.DAT, which follows changes once a refresh command (273/4)
 * has run.
 */
#include "RawCardFile.h"

#include "cardsim/RequestLog.h"
#include "cardsim/SimCard.h"
#include "cardsim/SimDriver.h"
#include "platform/LowMemory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#ifndef _WIN32
#include <sys/mman.h>
#endif

using cardsim::Card;
using cardsim::Driver;
using cardsim::LoggedCommand;
using cardsim::LoggedRequest;
using cardsim::Page;
namespace fs = std::filesystem;

namespace {

// Stores the low byte first, so 138 becomes 8A 00 00 00. Writing single bytes makes the layout
// independent of the host and needs no alignment at p.
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// The top byte is widened to unsigned before its shift: as a plain int, a value of 0x80 or more
// would be shifted into the sign bit. The lower three bytes fit an int as they are.
std::uint32_t get32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A pointer above 4 GB fails the test here, but the function still returns the truncated low half,
// because EXPECT_LE does not stop the caller.
std::uint32_t address32(const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_LE(a, 0xFFFFFFFFu);
    return static_cast<std::uint32_t>(a);
}

// A block from lowmemory::allocate, released at the end of the test.
class LowBlock {
public:
    explicit LowBlock(std::size_t size) : size_(size), block_(lowmemory::allocate(size)) {}
    ~LowBlock() { lowmemory::release(block_, size_); }
    // Copying is deleted because two owners would both release the same block.
    LowBlock(const LowBlock&) = delete;
    LowBlock& operator=(const LowBlock&) = delete;
    unsigned char* bytes() const { return static_cast<unsigned char*>(block_); }
    std::uint32_t address() const { return address32(block_); }

private:
    std::size_t size_;
    void* block_;
};

// Members are destroyed in reverse order, so the driver and the card are gone before temp_ removes
// the directory they work on. Keep temp_ first.
class SimDriverTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running. The card must be created before
    // Card and Driver can open its directory.
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        dir_ = fs::path(temp_.path().toStdString());
        ASSERT_TRUE(Card::create(dir_, nullptr));
        card_.emplace(*Card::open(dir_, nullptr));
        driver_ = Driver::open(dir_);
        ASSERT_TRUE(driver_);
        ASSERT_NE(command_.bytes(), nullptr);
        ASSERT_NE(reply_.bytes(), nullptr);
        // A zeroed command means that bytes writeCommand does not touch are 0. The reply starts as
        // 0xEE so that a 0 found in it later must have been written by the driver.
        std::memset(command_.bytes(), 0, 29);
        std::memset(reply_.bytes(), 0xEE, 138);
    }

    // Puts a page on the card as if it had come in by radio and returns the number it was given;
    // the first page on a new card gets 1. The date is fixed at 20 December, 8:15, so replies can
    // be compared byte for byte.
    std::uint32_t receive(const std::string& text, std::uint8_t state = 0x00) {
        Page p;
        p.state = state;
        p.year = 30;
        p.month = 12;
        p.day = 20;
        p.hour = 8;
        p.minute = 15;
        p.callType = 'B';
        p.text = text;
        EXPECT_TRUE(card_->receive(p, nullptr));
        return p.number;
    }

    // The 28-byte request of a pager command, naming the two low blocks.
    std::array<unsigned char, 28> commandRequest(std::uint32_t commandAddress,
                                                 std::uint32_t replyAddress) const {
        // Words by offset: 8 holds 1, 12 the command size, 16 the command address, 20 the reply
        // size, 24 the reply address. The first eight bytes are a device object; its first word is
        // overwritten by the result when the request is accepted.
        std::array<unsigned char, 28> r{};
        std::memcpy(r.data(), "QVTD\1\2\3\4", 8);
        put32(&r[8], 1);
        put32(&r[12], 29);
        put32(&r[16], commandAddress);
        put32(&r[20], 138);
        put32(&r[24], replyAddress);
        return r;
    }

    // Code and subcode go in low byte first, so 273 (0x0111) is stored as 11 01. Protect and read
    // are written even when left at their defaults, which clears what an earlier command in the
    // same test had set.
    void writeCommand(std::uint16_t code, std::uint16_t subCode, std::uint32_t number,
                      std::uint8_t protect = 0, std::uint8_t read = 0) {
        unsigned char* c = command_.bytes();
        c[0] = static_cast<unsigned char>(code);
        c[1] = static_cast<unsigned char>(code >> 8);
        c[2] = static_cast<unsigned char>(subCode);
        c[3] = static_cast<unsigned char>(subCode >> 8);
        put32(c + 16, number);
        c[26] = protect;
        c[27] = read;
    }

    // The one array serves as input and output, so after an accepted request it holds the answer.
    // The count starts at 99 to prove that the driver sets it both ways: 28 when accepted, 0 when
    // refused.
    bool send(std::array<unsigned char, 28>& request) {
        std::uint32_t returned = 99;
        const bool ok = driver_->request(10, request.data(), 28, request.data(), 28, &returned);
        EXPECT_EQ(returned, ok ? 28u : 0u);
        return ok;
    }

    // The request is a local copy, so its result word is lost here. Tests that check that word
    // build the request themselves and call send.
    bool sendCommand() {
        std::array<unsigned char, 28> request = commandRequest(command_.address(), reply_.address());
        return send(request);
    }

    // The empty case returns a default entry because EXPECT_FALSE carries on after failing, and
    // back() on an empty vector is undefined.
    LoggedRequest lastLogged() const {
        const std::vector<LoggedRequest> log = cardsim::readRequestLog(dir_);
        EXPECT_FALSE(log.empty());
        return log.empty() ? LoggedRequest{} : log.back();
    }

    RawCardFile messageFile() const { return readRawCardFile(dir_ / "MESSAGE.DAT"); }

    QTemporaryDir temp_;
    fs::path dir_;
    std::optional<Card> card_;
    std::unique_ptr<Driver> driver_;
    LowBlock command_{29};
    LowBlock reply_{138};
};

// An existing but empty directory and a directory that does not exist both give a null driver.
TEST(SimDriver, OpensOnlyACard) {
    QTemporaryDir temp;
    EXPECT_EQ(Driver::open(fs::path(temp.path().toStdString())), nullptr);
    EXPECT_EQ(Driver::open(fs::path(temp.path().toStdString()) / "missing"), nullptr);
}

TEST(SimDriver, LowMemoryFitsIn32Bits) {
    LowBlock block(4096);
    ASSERT_NE(block.bytes(), nullptr);
    block.bytes()[4095] = 1;
    // The last byte's address is tested, not the first, since a block could start below 4 GB and
    // end above it.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(block.bytes()) + 4095, 0xFFFFFFFFu);
}

TEST_F(SimDriverTest, RefreshCommandIsReadThroughTheAddressAndAnsweredThroughTheOther) {
    receive("hello");
    // Receiving alone leaves MESSAGE.DAT empty; the refresh below is what writes the message into
    // it.
    EXPECT_EQ(messageFile().count, 0);

    writeCommand(273, 4, 0);
    std::array<unsigned char, 28> request = commandRequest(command_.address(), reply_.address());
    ASSERT_TRUE(send(request));

    EXPECT_EQ(get32(&request[0]), 0u); // the result word: done
    EXPECT_EQ(messageFile().numbers(), (std::vector<std::uint32_t>{1}));
    const unsigned char* r = reply_.bytes();
    EXPECT_EQ(get16(r + 0), 273);
    EXPECT_EQ(get16(r + 2), 4);
    EXPECT_EQ(get16(r + 4), 0);
    EXPECT_EQ(get32(r + 8), 0u);
    EXPECT_EQ(r[34], 0);          // no message, no text
    EXPECT_EQ(get16(r + 134), 1); // messages
    EXPECT_EQ(get16(r + 136), 1); // unread
    EXPECT_EQ(lastLogged(), (LoggedRequest{10, 28, 28, true, LoggedCommand{273, 4, 0, 0, 0}}));
}

TEST_F(SimDriverTest, SetAttributesCommandRepliesWithTheChangedMessage) {
    receive("first");
    const std::uint32_t n = receive("\x83\x65\x83\x58\x83\x67"); // テスト
    writeCommand(275, 1, n, 1, 1);
    ASSERT_TRUE(sendCommand());

    const unsigned char* r = reply_.bytes();
    EXPECT_EQ(get16(r + 0), 275);
    EXPECT_EQ(get16(r + 2), 1);
    EXPECT_EQ(get16(r + 4), 0);
    EXPECT_EQ(get32(r + 8), n);
    // 0xC0 is 0x80 (read) and 0x40 (protected) together, from the two flags of 1 in the command.
    // The date, time and call type after it are the ones receive() set.
    const unsigned char fields[] = {0xC0, 30, 12, 20, 8, 15, 'B'};
    EXPECT_EQ(std::memcmp(r + 12, fields, sizeof fields), 0);
    EXPECT_EQ(std::memcmp(r + 34, "\x83\x65\x83\x58\x83\x67\0", 7), 0);
    // Two messages, of which one is still unread: "first" keeps state 0x00 while the changed one
    // now counts as read.
    EXPECT_EQ(get16(r + 134), 2);
    EXPECT_EQ(get16(r + 136), 1);
    EXPECT_EQ(lastLogged().command, (LoggedCommand{275, 1, n, 1, 1}));

    EXPECT_EQ(messageFile().count, 0); // not before a refresh
    writeCommand(273, 4, 0);
    ASSERT_TRUE(sendCommand());
    EXPECT_EQ(messageFile().chain.front().state, 0xC0);
}

TEST_F(SimDriverTest, DeleteCommandTakesTheMessageOutAtTheNextRefresh) {
    receive("one");
    const std::uint32_t n = receive("two");
    writeCommand(274, 4, n);
    std::array<unsigned char, 28> request = commandRequest(command_.address(), reply_.address());
    ASSERT_TRUE(send(request));
    EXPECT_EQ(get32(&request[0]), 0u);
    // The reply still describes the message just deleted, with its number and text.
    EXPECT_EQ(get32(reply_.bytes() + 8), n);
    EXPECT_EQ(std::memcmp(reply_.bytes() + 34, "two\0", 4), 0);

    writeCommand(273, 4, 0);
    ASSERT_TRUE(sendCommand());
    EXPECT_EQ(messageFile().numbers(), (std::vector<std::uint32_t>{1}));
}

TEST_F(SimDriverTest, CommandForAMissingMessageIsAnsweredWithStatusOne) {
    writeCommand(274, 4, 42);
    std::array<unsigned char, 28> request = commandRequest(command_.address(), reply_.address());
    // A missing message is not a refusal: the request is accepted and returns 28 bytes, and the
    // failure shows as 1 in both the result word and the reply's status at offset 4.
    ASSERT_TRUE(send(request));
    EXPECT_EQ(get32(&request[0]), 1u);
    EXPECT_EQ(get16(reply_.bytes() + 4), 1);
}

// The command is a valid delete of an existing message wherever the request itself is at fault, so
// a driver that ran it before checking would lose the message and fail the count at the end.
TEST_F(SimDriverTest, MalformedCommandRequestsAreRefusedAndChangeNothing) {
    const std::uint32_t n = receive("keep me");
    const struct {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"word 8 not 1", 8, 2},       {"command size", 12, 28},   {"reply size", 20, 137},
        {"command address 0", 16, 0}, {"reply address 0", 24, 0},
    };
    for (const auto& c : cases) {
        writeCommand(274, 4, n);
        std::array<unsigned char, 28> request = commandRequest(command_.address(), reply_.address());
        // Spoils a single field of an otherwise good request, so a refusal can be put down to that
        // field.
        put32(&request[c.offset], c.value);
        const std::array<unsigned char, 28> sent = request;
        EXPECT_FALSE(send(request)) << c.name;
        EXPECT_EQ(request, sent) << c.name;
        EXPECT_FALSE(lastLogged().accepted) << c.name;
    }
    for (const auto& [code, sub] : {std::pair<std::uint16_t, std::uint16_t>{274, 1}, {276, 4}, {0, 0}}) {
        writeCommand(code, sub, n);
        EXPECT_FALSE(sendCommand()) << code << "/" << sub;
        // Here the request is well formed and the code pair is what gets refused, so the log can
        // still record the command that was read.
        EXPECT_EQ(lastLogged(), (LoggedRequest{10, 28, 28, false, LoggedCommand{code, sub, n, 0, 0}}));
    }
    EXPECT_EQ(card_->messages().size(), 1u);
}

#ifndef _WIN32
TEST_F(SimDriverTest, UnmappedOrReadOnlyBuffersAreRefusedWithoutHarm) {
    const std::uint32_t n = receive("keep me");
    writeCommand(274, 4, n);

    // A block that can be read but not written, and one that was mapped and is gone again (taken
    // last, so that no later mapping reuses its place).
    LowBlock readOnly(4096);
    ASSERT_NE(readOnly.bytes(), nullptr);
    ASSERT_EQ(mprotect(readOnly.bytes(), 4096, PROT_READ), 0);
    void* gone = lowmemory::allocate(4096);
    ASSERT_NE(gone, nullptr);
    // The address has to be taken while the block exists; after the release it serves as a number
    // that points at nothing mapped.
    const std::uint32_t goneAddress = address32(gone);
    lowmemory::release(gone, 4096);

    const struct {
        const char* name;
        std::uint32_t command, reply;
    } cases[] = {
        {"command unmapped", goneAddress, reply_.address()},
        {"reply unmapped", command_.address(), goneAddress},
        {"reply read-only", command_.address(), readOnly.address()},
    };
    for (const auto& c : cases) {
        std::array<unsigned char, 28> request = commandRequest(c.command, c.reply);
        EXPECT_FALSE(send(request)) << c.name;
        EXPECT_FALSE(lastLogged().accepted) << c.name;
    }
    // With an unwritable reply the delete must not have happened either, so the reply buffer has
    // to be checked before the command is carried out.
    EXPECT_EQ(card_->messages().size(), 1u);

    // The request buffers themselves are checked too.
    std::array<unsigned char, 28> request = commandRequest(command_.address(), reply_.address());
    // The number is widened to pointer size first, because a 32-bit integer should not be cast
    // directly to a 64-bit pointer.
    auto* goneBuffer = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(goneAddress));
    EXPECT_FALSE(driver_->request(10, goneBuffer, 28, request.data(), 28, nullptr));
    EXPECT_FALSE(driver_->request(10, request.data(), 28, goneBuffer, 28, nullptr));
    EXPECT_EQ(card_->messages().size(), 1u);
}
#endif

TEST_F(SimDriverTest, EveryCodeWithItsSizeIsAcceptedAndLogged) {
    // Code 10 is absent because it needs a command block. Order matters at the end: 258 disables
    // the device, and 259 must follow it directly, as other codes are refused until the device is
    // enabled or reset.
    const std::pair<std::uint32_t, std::uint32_t> table[] = {
        {2, 36}, {3, 32},  {4, 28},  {5, 28},  {6, 28},  {7, 28},  {8, 28},
        {9, 28}, {11, 12}, {12, 12}, {13, 12}, {258, 8}, {259, 8}, {260, 8},
    };
    for (const auto& [code, size] : table) {
        cardsim::clearRequestLog(dir_);
        std::array<unsigned char, 36> buffer{};
        std::uint32_t returned = 0;
        EXPECT_TRUE(driver_->request(code, buffer.data(), size, buffer.data(), size, &returned)) << code;
        EXPECT_EQ(returned, size);
        EXPECT_EQ(cardsim::readRequestLog(dir_), (std::vector<LoggedRequest>{{code, size, size, true, {}}}));
    }
}

TEST_F(SimDriverTest, WrongSizesAndUnknownCodesAreRefused) {
    const struct {
        std::uint32_t code, in, out;
    } cases[] = {{2, 28, 28}, {2, 36, 28}, {10, 27, 27}, {10, 29, 29},
                 {13, 8, 8},  {1, 8, 8},   {14, 12, 12}, {261, 8, 8}};
    // The sizes sit next to valid ones, such as 27 and 29 around 28 for code 10, and {2, 36, 28}
    // shows that a correct input size does not excuse a wrong output size. The 0x5A fill would
    // reveal a write into a refused buffer.
    for (const auto& c : cases) {
        std::array<unsigned char, 36> buffer{};
        buffer.fill(0x5A);
        const auto before = buffer;
        EXPECT_FALSE(driver_->request(c.code, buffer.data(), c.in, buffer.data(), c.out, nullptr)) << c.code;
        EXPECT_EQ(buffer, before);
        EXPECT_EQ(lastLogged(), (LoggedRequest{c.code, c.in, c.out, false, {}}));
    }
}

TEST_F(SimDriverTest, DeviceObjectIdentifiesTheCard) {
    std::array<unsigned char, 36> a{}, b{};
    ASSERT_TRUE(driver_->request(2, a.data(), 36, a.data(), 36, nullptr));
    EXPECT_EQ(std::memcmp(a.data(), "QVTD", 4), 0);
    EXPECT_EQ(get32(a.data() + 12), 411u);
    ASSERT_TRUE(Driver::open(dir_)->request(2, b.data(), 36, b.data(), 36, nullptr));
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 8), 0); // the same device at every open
}

TEST_F(SimDriverTest, MemoryAndStatusRequestsCountTheMessages) {
    receive("read", 0x80);
    receive("protected", 0x40);
    const std::uint32_t newest = receive("unread");

    std::array<unsigned char, 32> memory{};
    ASSERT_TRUE(driver_->request(3, memory.data(), 32, memory.data(), 32, nullptr));
    // The third word is the second less the first: 411 - 3 messages = 408.
    const std::uint32_t expected[] = {3, 411, 408, 2, 1, 4, 120, 21};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(get32(memory.data() + 4 * i), expected[i]) << "word " << 4 * i;

    std::array<unsigned char, 28> byNumber{};
    // The message number goes in at offset 8, and the answer comes back in the same buffer.
    // Positions count from 0 at the newest, so number 2 of 3 is at 1.
    put32(&byNumber[8], 2);
    ASSERT_TRUE(driver_->request(5, byNumber.data(), 28, byNumber.data(), 28, nullptr));
    EXPECT_EQ(get32(&byNumber[0]), 0u);
    EXPECT_EQ(get32(&byNumber[4]), 1u); // second newest
    EXPECT_EQ(byNumber[12], 0x40);
    // Bytes 20 to 27 end the buffer, so just the first eight characters of "protected" fit.
    EXPECT_EQ(std::memcmp(&byNumber[20], "protecte", 8), 0);

    std::array<unsigned char, 12> status{}, event{};
    ASSERT_TRUE(driver_->request(13, status.data(), 12, status.data(), 12, nullptr));
    EXPECT_EQ(get32(status.data()), 1u | 2u);
    ASSERT_TRUE(driver_->request(11, event.data(), 12, event.data(), 12, nullptr));
    EXPECT_EQ(get32(event.data()), newest);
}

// The disabled state belongs to the card directory, not to a Driver object: it is set through one
// driver, seen by a fresh one, and lifted through another. While it holds, even a second disable
// is refused; 259 and 260 still get through.
TEST_F(SimDriverTest, DisableHoldsAcrossOpensUntilEnableOrReset) {
    std::array<unsigned char, 36> buffer{};
    ASSERT_TRUE(driver_->request(258, buffer.data(), 8, buffer.data(), 8, nullptr));

    // Every open sees the disabled device, as the library opens it for each call.
    EXPECT_FALSE(Driver::open(dir_)->request(13, buffer.data(), 12, buffer.data(), 12, nullptr));
    EXPECT_FALSE(sendCommand());
    EXPECT_FALSE(driver_->request(258, buffer.data(), 8, buffer.data(), 8, nullptr));
    EXPECT_TRUE(Driver::open(dir_)->request(259, buffer.data(), 8, buffer.data(), 8, nullptr));
    EXPECT_TRUE(driver_->request(13, buffer.data(), 12, buffer.data(), 12, nullptr));

    ASSERT_TRUE(driver_->request(258, buffer.data(), 8, buffer.data(), 8, nullptr));
    EXPECT_TRUE(driver_->request(260, buffer.data(), 8, buffer.data(), 8, nullptr));
    EXPECT_TRUE(driver_->request(2, buffer.data(), 36, buffer.data(), 36, nullptr));
}

TEST(RequestLog, LinesReadBackAsWritten) {
    const struct {
        const char* line;
        std::optional<LoggedRequest> request;
    } cases[] = {
        {"code=2 in=36 out=36 accepted=1", LoggedRequest{2, 36, 36, true, {}}},
        {"code=10 in=28 out=28 accepted=0 command=275 subcode=1 number=7 protect=0 read=1\r",
         LoggedRequest{10, 28, 28, false, LoggedCommand{275, 1, 7, 0, 1}}},
        {"code=2 in=36 out=36", std::nullopt},
        {"code=2 in=36 out=36 accepted=yes", std::nullopt},
        {"code=10 in=28 out=28 accepted=1 command=273", std::nullopt},
        {"garbage", std::nullopt},
    };
    // The round trip compares parsed requests, not text, so the line ending may differ. Lines that
    // must not parse have nothing to format and skip it; one with a command but no other command
    // fields is among them.
    for (const auto& c : cases) {
        EXPECT_EQ(cardsim::parseRequestLogLine(c.line), c.request) << c.line;
        if (c.request) {
            EXPECT_EQ(cardsim::parseRequestLogLine(cardsim::formatRequestLogLine(*c.request)), c.request);
        }
    }
}

} // namespace
