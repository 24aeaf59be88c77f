/*
 * Drives a CardConnection against a driver double and a fake clock, and checks the raw bytes of
 * what it sends. The double copies each request as it arrives, follows the two 32-bit addresses
 * inside a command request, and writes a reply through the second one. The shared fixture
 * allocates the buffers before it opens the driver, so its tests start with one request already
 * recorded. The remaining tests build their own connection, for a driver that is absent and for
 * memory that cannot be had.
 */
#include "card/CardConnection.h"
#include "FakeClock.h"
#include "platform/CardDevice.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Little-endian: the bytes 44 33 22 11 give 0x11223344. The top byte is cast before its shift
// because it would otherwise be promoted to a signed int, and a value of 0x80 or more would be
// shifted into the sign bit.
quint32 word32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<quint32>(p[3]) << 24; }
quint16 word16(const std::uint8_t* p) { return static_cast<quint16>(p[0] | p[1] << 8); }

// A driver double that records each request and the command block it could read through the address.
class RecordingDevice final : public CardDevice {
public:
    struct Request {
        quint32 code;
        quint32 size;
        std::vector<std::uint8_t> buffer;
        std::vector<std::uint8_t> command; // the 29 bytes at the request's first address
    };
    bool open() override { return open_ = true; }
    // Answers true to whatever it is asked, and records codes it does not act on as well, so a
    // test sees the full sequence of requests.
    bool request(quint32 code, void* buffer, quint32 size) override {
        auto* b = static_cast<std::uint8_t*>(buffer);
        // The copy is taken before a reply is written, so Request::buffer shows what the
        // connection sent and not what the double put there.
        Request r{code, size, std::vector<std::uint8_t>(b, b + size), {}};
        if (code == DriverRequest::GetDeviceObject) {
            // These eight bytes are the double's answer. The layout test expects them again at the
            // start of each command request, which shows that the connection carries them over.
            const std::uint8_t id[8] = {'Q', 'V', 'T', 'D', 1, 2, 3, 4};
            std::memcpy(b, id, 8);
        }
        // The size test keeps the reads below inside the buffer: the last address field takes
        // bytes 24 to 27 of the 28. A command request of another size is recorded with an empty
        // command.
        if (code == DriverRequest::PagerCommand && size == 28) {
            // The field holds a real address of this process cut to 32 bits. Widening it back
            // gives a usable pointer only because the connection's buffers lie below 4 GB.
            const auto* cmd = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(word32(b + 16)));
            r.command.assign(cmd, cmd + 29);
            auto* reply = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(word32(b + 24)));
            // A non-zero fill over the full reply length lets a test see at both ends that the
            // reply was copied out.
            std::memset(reply, 0x5A, 138);
        }
        requests.push_back(r);
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

    std::vector<Request> requests;

private:
    bool open_ = false;
};

// The card is declared after the device and the clock because it is built from them. Members are
// destroyed in reverse order, so it also goes before them.
struct Fixture : ::testing::Test {
    RecordingDevice device;
    FakeClock clock;
    CardConnection card{device, clock};
    void SetUp() override {
        card.allocateBuffers();
        // A fatal failure here keeps the test body from running, so no test sends commands without
        // buffers.
        ASSERT_TRUE(card.buffersAllocated());
        card.openDriver();
    }
};

TEST_F(Fixture, DeviceObjectRequestClearsTheSecondWord) {
    // The one request comes from openDriver() in SetUp.
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0].code, 2u);
    EXPECT_EQ(device.requests[0].size, 36u);
    EXPECT_EQ(word32(device.requests[0].buffer.data() + 4), 0u);
}

TEST_F(Fixture, CommandRequestIsLaidOutByteForByte) {
    card.SendPagerCommand(CardConnection::DeleteCommand, CardConnection::DeleteSubCode, 0x11223344,
                          CardConnection::Pause::Long);
    // The reference points into the recorder's vector, so it holds only until another request is
    // recorded.
    const auto& r = device.requests.back();
    EXPECT_EQ(r.code, 10u);
    ASSERT_EQ(r.size, 28u);
    const std::uint8_t id[8] = {'Q', 'V', 'T', 'D', 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(r.buffer.data(), id, 8), 0);
    EXPECT_EQ(word32(r.buffer.data() + 8), 1u);
    EXPECT_EQ(word32(r.buffer.data() + 12), 29u);
    // The addresses differ from run to run, so only non-zero is checked here. That they lead to
    // the right memory is shown by the command bytes the double read through the first and the
    // reply it wrote through the second.
    EXPECT_NE(word32(r.buffer.data() + 16), 0u);
    EXPECT_EQ(word32(r.buffer.data() + 20), 138u);
    EXPECT_NE(word32(r.buffer.data() + 24), 0u);

    // 274 is 0x0112, so byte 0 is 0x12 and byte 1 is 0x01. The sub code follows at byte 2 and the
    // number, low byte first, at 16 to 19. The rest must be zero, the two flag bytes 26 and 27
    // included, since no flag was passed.
    std::vector<std::uint8_t> expected(29, 0);
    expected[0] = 274 & 0xFF;
    expected[1] = 274 >> 8;
    expected[2] = 4;
    expected[16] = 0x44;
    expected[17] = 0x33;
    expected[18] = 0x22;
    expected[19] = 0x11;
    EXPECT_EQ(r.command, expected);
    // The reply is copied out after the pause.
    EXPECT_EQ(card.ReplyRecord()[0], 0x5A);
    EXPECT_EQ(card.ReplyRecord()[137], 0x5A);
    ASSERT_EQ(clock.sleeps().size(), 1u);
    EXPECT_EQ(clock.sleeps()[0], std::chrono::milliseconds(300));
}

TEST_F(Fixture, RefreshAlwaysCarriesNumberZeroAndTheShortPauseDoesNotSleep) {
    // Leaves 77 in the number field, so that a refresh which did not write its own 0 would show
    // it.
    card.SendPagerCommand(CardConnection::SetAttributesCommand, CardConnection::SetAttributesSubCode, 77,
                          CardConnection::Pause::Long, 0, 1);
    card.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                          CardConnection::Pause::Short);
    const auto& cmd = device.requests.back().command;
    EXPECT_EQ(word16(cmd.data()), 273);
    EXPECT_EQ(word16(cmd.data() + 2), 4);
    EXPECT_EQ(word32(cmd.data() + 16), 0u);
    EXPECT_EQ(clock.sleeps().size(), 1u); // only the attribute command's long pause
}

// A flag that a command does not write keeps its last value.
TEST_F(Fixture, ProtectAfterMarkReadCarriesReadFlagOne) {
    // Byte 26 carries the protect flag and byte 27 the read flag, passed in that order.
    // std::nullopt leaves a byte as it was, while 0 writes a zero.
    card.SendPagerCommand(275, 1, 5, CardConnection::Pause::Long, std::nullopt, std::nullopt);
    EXPECT_EQ(device.requests.back().command[27], 0); // before any marking read: 0
    card.SendPagerCommand(275, 1, 5, CardConnection::Pause::Long, 0, 1); // mark read
    card.SendPagerCommand(275, 1, 5, CardConnection::Pause::Long, 1, std::nullopt); // protect
    EXPECT_EQ(device.requests.back().command[26], 1);
    EXPECT_EQ(device.requests.back().command[27], 1);
    card.SendPagerCommand(273, 4, 0, CardConnection::Pause::Long);
    EXPECT_EQ(device.requests.back().command[26], 1); // the refresh leaves the flags alone
    card.SendPagerCommand(275, 1, 6, CardConnection::Pause::Long, 0, 1); // a later mark-read unprotects none
    EXPECT_EQ(device.requests.back().command[26], 0);
}

TEST(CardConnectionWithoutDriver, EveryCommandStillCompletesAfterItsPause) {
    // Refuses to open and refuses requests, so the test passes only if a failed request does not
    // skip the pause.
    struct AbsentDevice final : CardDevice {
        bool open() override { return false; }
        bool request(quint32, void*, quint32) override { return false; }
        void close() override {}
        bool isOpen() const override { return false; }
    } device;
    FakeClock clock;
    CardConnection card(device, clock);
    card.allocateBuffers();
    card.openDriver();
    card.SendPagerCommand(274, 4, 1, CardConnection::Pause::Long);
    card.pauseAndCopyReply();
    // One sleep from the command and one from the direct call to pauseAndCopyReply().
    EXPECT_EQ(clock.sleeps().size(), 2u);
}

// The buffers lie where the request's 32-bit fields reach them; when no such memory can be had the
// connection says so, rather than send commands no driver could read.
TEST(CardConnectionBuffers, LieBelow4GBOrTheAllocationFails) {
    RecordingDevice device;
    FakeClock clock;
    {
        // The block ends this connection before the fork below, so the child starts without it.
        CardConnection card(device, clock);
        ASSERT_TRUE(card.allocateBuffers());
        card.openDriver();
        card.SendPagerCommand(273, 4, 0, CardConnection::Pause::Short);
        const auto& r = device.requests.back();
        EXPECT_NE(word32(r.buffer.data() + 16), 0u);
        EXPECT_NE(word32(r.buffer.data() + 24), 0u);
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#else
    // A child whose address space cannot grow by one page.
    const pid_t child = fork();
    // The limit is set in a child so that the test process keeps its own address space. The child
    // reports by exit status: 0 for a refused allocation, 1 for anything else from the connection,
    // 2 if the limit could not be set. It leaves through _exit so that it does not run on into the
    // rest of the test program.
    if (child == 0) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The first number in statm is the process's total size in pages; 5000 pages of 4096
        // bytes, for example, give a limit of 20480000 bytes. With the limit at the present size,
        // a new mapping has no room.
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{now, now};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        CardConnection card(device, clock);
        const bool allocated = card.allocateBuffers();
        _exit(!allocated && !card.buffersAllocated() ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only if the child ended normally, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

} // namespace
