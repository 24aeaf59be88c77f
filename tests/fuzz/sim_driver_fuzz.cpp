// The simulated card's driver: any request code, size and buffer, request 10 included with null,
// cut and stray addresses, leaves the card's memory valid, and MESSAGE.DAT after a refresh matches it.

#include "FuzzCheck.h"
#include "cardsim/RequestLog.h"
#include "cardsim/SimCard.h"
#include "cardsim/SimDriver.h"
#include "platform/LowMemory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A card with a few messages, made once; every input starts from a copy of its memory.
struct Rig {
    fs::path folder;
    std::string memory;
    unsigned char* command = nullptr; // the program's two fixed buffers, below 4 GB
    unsigned char* reply = nullptr;
    std::uintptr_t unmapped = 0; // a page below 4 GB that nothing maps

    Rig() {
        const fs::path base = fs::temp_directory_path() / "vorlix-driver-fuzz-XXXXXX";
        std::string pattern = base.string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        folder = fs::path(pattern) / "card";
        FUZZ_CHECK(cardsim::Card::create(folder, nullptr));
        std::optional<cardsim::Card> card = cardsim::Card::open(folder, nullptr);
        for (const char* text : {"one", "two", "three", "&12&mail", "\x82\xA0\x82\xA2"}) {
            cardsim::Page p;
            p.year = 30;
            p.text = text;
            FUZZ_CHECK(card->receive(p, nullptr));
        }
        memory = readAll(folder / ".card" / "memory.dat");
        command = static_cast<unsigned char*>(lowmemory::allocate(29));
        reply = static_cast<unsigned char*>(lowmemory::allocate(138));
        FUZZ_CHECK(command && reply);
#ifndef _WIN32
        void* page = lowmemory::allocate(4096);
        FUZZ_CHECK(page != nullptr);
        unmapped = reinterpret_cast<std::uintptr_t>(page);
        lowmemory::release(page, 4096);
#endif
    }

    ~Rig() {
        lowmemory::release(command, 29);
        lowmemory::release(reply, 138);
        std::error_code ec;
        fs::remove_all(folder.parent_path(), ec);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void reset() const {
        writeAll(folder / ".card" / "memory.dat", memory);
        writeAll(folder / "MESSAGE.DAT", memory);
        std::error_code ec;
        fs::remove(folder / ".card" / "disabled", ec);
        cardsim::clearRequestLog(folder);
    }
};

const std::uint32_t kCodes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 258, 259, 260};
const std::uint32_t kSizes[] = {36, 32, 28, 28, 28, 28, 28, 28, 28, 12, 12, 12, 8, 8, 8};

// An address for request 10: the real buffer, none, one cut short by the end of its mapping, one
// that nothing maps, or a stray number.
std::uint32_t addressFor(FuzzInput& in, const Rig& rig, unsigned char* buffer, std::size_t size) {
    const auto own = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer));
    switch (in.takeIn(0, 5)) {
    case 0:
        return 0;
    case 1: // the block starts a page of its own: 4096 - size + 1 bytes on, the last byte is outside
        return own + static_cast<std::uint32_t>(4096 - size + in.takeIn<std::size_t>(1, size));
    case 2:
        return static_cast<std::uint32_t>(rig.unmapped);
    case 3:
        return own + in.takeIn<std::uint32_t>(0, 64);
    default:
        return own;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Rig rig;
    rig.reset();
    FuzzInput in(data, size);
    std::unique_ptr<cardsim::Driver> driver = cardsim::Driver::open(rig.folder);
    FUZZ_CHECK(driver != nullptr);

    for (int op = 0; op < 16 && in.remaining() > 0; ++op) {
        const std::size_t pick = in.takeIn<std::size_t>(0, std::size(kCodes));
        const std::uint32_t code = pick < std::size(kCodes) ? kCodes[pick] : in.take<std::uint32_t>();
        const std::uint32_t expected = pick < std::size(kCodes) ? kSizes[pick] : 8;
        const std::uint32_t inSize = in.takeBool() ? expected : in.takeIn<std::uint32_t>(0, 64);
        const std::uint32_t outSize = in.takeBool() ? inSize : in.takeIn<std::uint32_t>(0, 64);
        std::array<unsigned char, 64> buffer{};
        const std::string bytes = in.takeBytes(36);
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        if (code == 10 && in.takeBool()) {
            // A request as the program lays it out, with a command block from the input.
            const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&buffer[at], &v, 4); };
            put32(8, 1);
            put32(12, 29);
            put32(20, 138);
            put32(16, addressFor(in, rig, rig.command, 29));
            put32(24, addressFor(in, rig, rig.reply, 138));
            std::memset(rig.command, 0, 29);
            const std::uint16_t commands[] = {273, 274, 275};
            const std::uint16_t command =
                in.takeBool() ? commands[in.takeIn(0, 2)] : in.take<std::uint16_t>();
            const std::uint16_t sub = in.takeBool() ? (command == 275 ? 1 : 4) : in.take<std::uint16_t>();
            const std::uint32_t number = in.takeIn<std::uint32_t>(0, 8);
            std::memcpy(rig.command, &command, 2);
            std::memcpy(rig.command + 2, &sub, 2);
            std::memcpy(rig.command + 16, &number, 4);
            rig.command[26] = in.take<std::uint8_t>();
            rig.command[27] = in.take<std::uint8_t>();
        }
        const bool nullBuffer = in.takeIn(0, 15) == 0;
        std::uint32_t returned = 0;
        void* const p = nullBuffer ? nullptr : buffer.data();
        driver->request(code, p, inSize, p, outSize, &returned);
        FUZZ_CHECK(returned == 0 || returned == inSize);
        if (in.takeIn(0, 7) == 0) {
            // A page arrives between requests.
            cardsim::Page page;
            page.year = 30;
            page.text = in.takeBytes(100);
            page.text.erase(std::remove(page.text.begin(), page.text.end(), '\0'), page.text.end());
            std::optional<cardsim::Card> card = cardsim::Card::open(rig.folder, nullptr);
            FUZZ_CHECK(card && card->receive(page, nullptr));
        }
    }

    // The memory still opens (a well-formed image with a valid chain) and a refresh copies it whole.
    std::optional<cardsim::Card> card = cardsim::Card::open(rig.folder, nullptr);
    FUZZ_CHECK(card.has_value());
    FUZZ_CHECK(card->messages().size() <= static_cast<std::size_t>(cardsim::kCapacity));
    std::error_code ec;
    fs::remove(rig.folder / ".card" / "disabled", ec);
    FUZZ_CHECK(card->refresh());
    FUZZ_CHECK(readAll(rig.folder / "MESSAGE.DAT") == readAll(rig.folder / ".card" / "memory.dat"));
    return 0;
}
