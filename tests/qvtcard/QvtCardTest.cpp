// Loads the built libqvtcard at run time, as a C program would, and calls its exports by name.

#include "cardsim/RequestLog.h"
#include "cardsim/SimCard.h"
#include "cardsim/SimDriver.h"
#include "platform/LowMemory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <thread>

using cardsim::LoggedRequest;
namespace fs = std::filesystem;

namespace {

// Returned when no usable card is found, before a request reaches the driver. kRequestFailed is
// for the later stage: the card was found, and its driver refused the request.
constexpr std::uint32_t kOpenFailed = 0xC0000001;
constexpr std::uint32_t kRequestFailed = 0xC0000002;

using BufferFn = std::uint32_t (*)(void*);
using TypeFn = std::uint32_t (*)(std::uint32_t, void*);
using IoControlFn = std::uint32_t (*)(std::uint32_t, void*, std::uint32_t, void*, std::uint32_t,
                                      std::uint32_t*, void*);

// Puts four bytes together little-endian: 51 56 54 44 gives 0x44545651. The last byte is made
// unsigned before the shift, because as a promoted int a value of 0x80 or more would run into the
// sign bit.
std::uint32_t firstWord(const unsigned char* b) {
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The library is loaded once for the suite, while each test gets its own temporary folder with a
// fresh card in it. The card stays out of the library's reach until a test calls useCard() or
// useDrives(), which pass the drive mapping through an environment variable. Expected results are
// checked against the request log that the simulated driver keeps beside the card.
class QvtCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails the
        // load and not some later call. RTLD_LOCAL keeps its names out of the global lookup, which
        // leaves dlsym as the way to them.
        library_ = dlopen(QVTCARD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        if (library_)
            dlclose(library_);
        library_ = nullptr;
    }

    void SetUp() override {
        // An ASSERT returns just from the function it stands in, so the handle is checked again
        // before a test body uses it.
        ASSERT_NE(library_, nullptr);
        ASSERT_TRUE(temp_.isValid());
        root_ = fs::path(temp_.path().toStdString());
        card_ = root_ / "card";
        ASSERT_TRUE(cardsim::Card::create(card_, nullptr));
        fs::create_directories(root_ / "other");
    }
    // The environment belongs to the whole process. A mapping left behind would give the next test
    // a card that it has not asked for.
    void TearDown() override { qunsetenv("VORLIX_DRIVES"); }

    // EXPECT and not ASSERT, since a fatal assertion needs a void function. A missing export is
    // reported by name and comes back as a null pointer.
    template <typename Fn> static Fn symbol(const char* name) {
        void* address = dlsym(library_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Fn>(address);
    }

    void useDrives(const std::string& mapping) {
        ASSERT_TRUE(qputenv("VORLIX_DRIVES", QByteArray::fromStdString(mapping)));
    }
    // D is an ordinary folder and the card is on F, so the library has to pass over a drive that
    // is not the card.
    void useCard() { useDrives("D=" + (root_ / "other").string() + ";F=" + card_.string()); }

    // One export called with a buffer of its size: its name, the call, the request it makes.
    struct Export {
        const char* name;
        std::function<std::uint32_t(void*)> call;
        std::uint32_t code, size;
    };

    // Builds 16 entries: nine exports that take just a buffer, the read/write export once for each
    // type from 4 to 9, and the general one. The order matters when the entries are run in turn:
    // enable follows disable directly, because a disabled device would refuse the requests after
    // it.
    static std::vector<Export> exports() {
        std::vector<Export> all;
        const std::pair<const char*, std::pair<std::uint32_t, std::uint32_t>> single[] = {
            {"QvtGetDeviceObject", {2, 36}},      {"QvtGetMemoryObject", {3, 32}},
            {"QvtRequestPagerCommand", {10, 28}}, {"QvtRequestPagerEvent", {11, 12}},
            {"QvtCancelPagerEvent", {12, 12}},    {"QvtQueryDeviceStatus", {13, 12}},
            {"QvtDisableDeviceObject", {258, 8}}, {"QvtEnableDeviceObject", {259, 8}},
            {"QvtResetDevice", {260, 8}},
        };
        for (const auto& [name, request] : single) {
            const BufferFn fn = symbol<BufferFn>(name);
            all.push_back({name, [fn](void* b) { return fn(b); }, request.first, request.second});
        }
        // The type passed in is also the request code the driver is expected to log, so one export
        // covers codes 4 to 9.
        const TypeFn readWrite = symbol<TypeFn>("QvtReadWriteMemoryObject");
        for (std::uint32_t type = 4; type <= 9; ++type)
            all.push_back({"QvtReadWriteMemoryObject",
                           [readWrite, type](void* b) { return readWrite(type, b); }, type, 28});
        const IoControlFn ioControl = symbol<IoControlFn>("QvtDeviceIoControl");
        // Sends the same request as QvtQueryDeviceStatus, code 13 with 12 bytes, using one buffer
        // for both input and output.
        all.push_back({"QvtDeviceIoControl",
                       [ioControl](void* b) { return ioControl(13, b, 12, b, 12, nullptr, nullptr); }, 13,
                       12});
        return all;
    }

    // Static, because gtest makes a new fixture object for each test and the handle has to outlive
    // them.
    static inline void* library_ = nullptr;
    QTemporaryDir temp_;
    fs::path root_, card_;
};

TEST_F(QvtCardTest, WithoutACardEveryExportFailsToOpen) {
    const std::string cases[] = {
        "",                                  // no drives
        "E=" + (root_ / "other").string(),   // a drive without the label
        "E=" + (root_ / "missing").string(), // a drive that is not there
        "c=" + card_.string(),               // the card, but not on D to I
    };
    // This folder has the right label text but no card files, so the label by itself must not be
    // enough to open it.
    fs::create_directories(root_ / "labelled");
    std::ofstream(root_ / "labelled" / ".volumelabel") << "QVTXCARDVOL\n";
    const std::string labelOnly = "E=" + (root_ / "labelled").string(); // the label without a card

    for (const std::string& drives : {cases[0], cases[1], cases[2], cases[3], labelOnly}) {
        // The library stays loaded between rounds, so a changed mapping has to take effect at the
        // next call.
        useDrives(drives);
        for (const Export& e : exports()) {
            // 36 bytes is the largest size in the export table, so one buffer fits whichever
            // export is called.
            std::array<unsigned char, 36> buffer{};
            EXPECT_EQ(e.call(buffer.data()), kOpenFailed) << e.name << " " << e.code << " with " << drives;
        }
    }
    // The "c=" mapping pointed at this very card, so an empty log shows that it was not opened
    // there either.
    EXPECT_TRUE(cardsim::readRequestLog(card_).empty());
}

// The answer is 1 with and without a card. Had the library looked for the card first, the round
// without one would give kOpenFailed.
TEST_F(QvtCardTest, MemoryTypeOutsideFourToNineNeverOpensTheDevice) {
    const TypeFn readWrite = symbol<TypeFn>("QvtReadWriteMemoryObject");
    std::array<unsigned char, 28> buffer{};
    for (const bool withCard : {false, true}) {
        if (withCard)
            useCard();
        // 3 and 10 are the nearest values on either side of the accepted range.
        for (const std::uint32_t type : {0u, 3u, 10u, 0xFFFFFFFFu})
            EXPECT_EQ(readWrite(type, buffer.data()), 1u) << type;
    }
    EXPECT_TRUE(cardsim::readRequestLog(card_).empty());
}

TEST_F(QvtCardTest, EveryExportReachesTheDriverWithItsCodeAndSize) {
    useCard();
    for (const Export& e : exports()) {
        // Clearing first makes the size check below mean that this call sent exactly one request.
        cardsim::clearRequestLog(card_);
        std::array<unsigned char, 36> buffer{};
        // The filler is not a valid command request, which is why code 10 is the one the driver
        // refuses.
        buffer.fill(0xA5);
        const std::uint32_t result = e.call(buffer.data());

        const std::vector<LoggedRequest> log = cardsim::readRequestLog(card_);
        ASSERT_EQ(log.size(), 1u) << e.name;
        EXPECT_EQ(log[0].code, e.code) << e.name;
        EXPECT_EQ(log[0].inSize, e.size) << e.name;
        EXPECT_EQ(log[0].outSize, e.size) << e.name;
        // An accepted request gives the driver's result word; a refused one (the pager command with
        // a buffer that is not a command request) the library's failure code.
        EXPECT_EQ(result, log[0].accepted ? firstWord(buffer.data()) : kRequestFailed) << e.name;
        EXPECT_EQ(log[0].accepted, e.code != 10) << e.name;
    }
}

TEST_F(QvtCardTest, DeviceObjectResultIsTheFirstWordTheDriverWrote) {
    useCard();
    std::array<unsigned char, 36> buffer{};
    // The filler differs from the expected bytes, so a match can come only from what the call
    // wrote.
    buffer.fill(0xEE);
    const std::uint32_t result = symbol<BufferFn>("QvtGetDeviceObject")(buffer.data());
    EXPECT_EQ(std::memcmp(buffer.data(), "QVTD", 4), 0);
    EXPECT_EQ(result, firstWord(buffer.data()));
    EXPECT_EQ(result, 0x44545651u);
}

TEST_F(QvtCardTest, RefusedRequestsReportRequestFailure) {
    useCard();
    const IoControlFn ioControl = symbol<IoControlFn>("QvtDeviceIoControl");
    std::array<unsigned char, 36> buffer{};
    // Starts at a value other than 0, so the check below shows that the refused call itself reset
    // the count.
    std::uint32_t returned = 7;
    // Code 2 is a 36-byte request in the export table; here it is sent with 28.
    EXPECT_EQ(ioControl(2, buffer.data(), 28, buffer.data(), 28, &returned, nullptr), kRequestFailed);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(ioControl(99, buffer.data(), 8, buffer.data(), 8, nullptr, nullptr), kRequestFailed);

    // A disabled device refuses everything but enable and reset, across calls.
    EXPECT_EQ(symbol<BufferFn>("QvtDisableDeviceObject")(buffer.data()), 0u);
    EXPECT_EQ(symbol<BufferFn>("QvtQueryDeviceStatus")(buffer.data()), kRequestFailed);
    EXPECT_EQ(symbol<BufferFn>("QvtEnableDeviceObject")(buffer.data()), 0u);
    EXPECT_EQ(symbol<BufferFn>("QvtQueryDeviceStatus")(buffer.data()), 1u); // ready, nothing unread

    EXPECT_EQ(ioControl(13, buffer.data(), 12, buffer.data(), 12, &returned, nullptr), 1u);
    EXPECT_EQ(returned, 12u);
}

TEST_F(QvtCardTest, PagerCommandThroughTheLibraryChangesTheCard) {
    cardsim::Page page;
    page.text = "hello";
    ASSERT_TRUE(cardsim::Card::open(card_, nullptr)->receive(page, nullptr));
    useCard();

    // The request has 32-bit fields for these two addresses, so the buffers must lie in low
    // memory. An ordinary 64-bit heap address would lose its upper half in the casts below.
    void* command = lowmemory::allocate(29);
    void* reply = lowmemory::allocate(138);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(reply, nullptr);
    auto put32 = [](unsigned char* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    // Fills a 28-byte request: eight bytes from a freshly read device object, a 1, then size and
    // address of the command and of the reply. The command holds its code in bytes 0 and 1, low
    // byte first, the sub-code in byte 2 and the message number from byte 16.
    auto send = [&](std::uint16_t code, std::uint16_t subCode, std::uint32_t number) {
        std::array<unsigned char, 36> device{};
        EXPECT_EQ(symbol<BufferFn>("QvtGetDeviceObject")(device.data()), 0x44545651u);
        std::array<unsigned char, 28> request{};
        std::memcpy(request.data(), device.data(), 8);
        put32(&request[8], 1);
        put32(&request[12], 29);
        put32(&request[16], static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(command)));
        put32(&request[20], 138);
        put32(&request[24], static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(reply)));
        auto* c = static_cast<unsigned char*>(command);
        std::memset(c, 0, 29);
        c[0] = static_cast<unsigned char>(code);
        c[1] = static_cast<unsigned char>(code >> 8);
        c[2] = static_cast<unsigned char>(subCode);
        put32(c + 16, number);
        return symbol<BufferFn>("QvtRequestPagerCommand")(request.data());
    };

    EXPECT_EQ(send(274, 4, page.number), 0u); // delete
    EXPECT_EQ(send(273, 4, 0), 0u);           // refresh
    // The reply begins with the command it answers: 273 is 0x0111, stored as 11 01, followed by
    // sub-code 4.
    EXPECT_EQ(std::memcmp(static_cast<unsigned char*>(reply), "\x11\x01\x04\x00", 4), 0);
    lowmemory::release(command, 29);
    lowmemory::release(reply, 138);

    // Reads the file itself, so the deletion is seen on the card and not just in the reply.
    std::ifstream file(card_ / "MESSAGE.DAT", std::ios::binary);
    std::array<char, 21> header{};
    file.read(header.data(), 21);
    EXPECT_EQ(header[10], 0); // no messages left
    EXPECT_EQ(cardsim::readRequestLog(card_).back().command, (cardsim::LoggedCommand{273, 4, 0, 0, 0}));
}

TEST_F(QvtCardTest, CallsFromSeveralThreadsEachGetTheirAnswer) {
    useCard();
    const BufferFn status = symbol<BufferFn>("QvtQueryDeviceStatus");
    constexpr int kThreads = 8, kCalls = 5;
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed. The totals are read after the
    // joins.
    std::array<int, kThreads> answered{};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                std::array<unsigned char, 12> buffer{};
                if (status(buffer.data()) == 1u && buffer[4] == 0 && buffer[8] == 0x9B)
                    ++answered[static_cast<std::size_t>(t)];
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(answered[static_cast<std::size_t>(t)], kCalls) << t;
    const std::vector<LoggedRequest> log = cardsim::readRequestLog(card_);
    // 8 threads with 5 calls make 40 entries; a lost or doubled log entry would change the number.
    EXPECT_EQ(log.size(), static_cast<std::size_t>(kThreads * kCalls));
    for (const LoggedRequest& r : log)
        EXPECT_EQ(r, (LoggedRequest{13, 12, 12, true, {}}));
}

} // namespace
