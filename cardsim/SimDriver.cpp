#include "SimDriver.h"

// What the simulated driver does with each request. All numbers are little-endian; "word n" is the
// 32-bit word at byte offset n of the request's buffer. Word 0 of every accepted request is the result.
//
//   2   device object, 36 bytes: 0 "QVTD", 4 the device id (a hash of the card's folder; bytes 0-7
//       identify the device), 8 driver version 0x00010000, 12 capacity 411, 16 messages in memory,
//       20 1 (enabled), 24-35 zero. The result is the word "QVTD" (0x44545651).
//   3   memory object, 32 bytes: 0 messages, 4 capacity, 8 free slots, 12 unread messages,
//       16 protected messages, 20 the next message number, 24 slot size 120, 28 header size 21.
//   4   read one message by its place in the chain (word 4, 0 the newest), 28 bytes:
//   5   the same by message number (word 8). Both answer in the same layout:
//       0 status (0 found, 1 no such message), 4 place in the chain, 8 message number, 12 State,
//       13 Year, 14 Month, 15 Day, 16 Hour, 17 Minute, 18 CallType, 19 text length in bytes,
//       20-27 the first 8 text bytes.
//   6-9 reserved memory requests: accepted, no effect, result 0.
//   10  pager command (below).
//   11  pager event, 12 bytes: 0 the newest message number (0 when none), 4 messages, 8 unread.
//   12  cancel pager event: result 0, nothing else changes.
//   13  device status, 12 bytes: 0 status bits (1 ready, 2 unread messages waiting, 4 memory full),
//       4 messages, 8 capacity.
//   258 disable, 259 enable, 260 reset, 8 bytes: 0 result 0, 4 1 when the device is enabled afterwards.
//       While the device is disabled every request but 259 and 260 is refused. The library opens the
//       device anew for every call, so the state lives in the card's folder (.card/disabled).
//
// Request 10 is the 28-byte request of the pager command exchange: 0-7 the device's bytes, word 8 1,
// word 12 29 (command size), word 16 the address of the command block, word 20 138 (reply size),
// word 24 the address of the reply buffer. Addresses are 32 bits. The command block gives the code
// (16 bits at 0), the sub-code (16 bits at 2), the message number (word 16) and the protect and read
// flags (bytes 26, 27). Commands: 273/4 refresh, 274/4 delete, 275/1 set attributes. The reply,
// 138 bytes: 0 code, 2 sub-code, 4 status (0 done, 1 no such message), each 16 bits; 8 message
// number; 12 State, 13 Year, 14 Month, 15 Day, 16 Hour, 17 Minute, 18 CallType (of the message
// before its deletion, or after its change; zero for a refresh); 34-133 the message's text, NUL
// padded; 134 messages in memory, 136 unread messages, 16 bits each. The result is the status.
// A request whose words do not match, whose addresses cannot be read (command) or written (reply),
// or whose command is unknown is refused and changes nothing.
//
// The driver reaches caller memory only through checked copies, so a bad address makes the request
// fail instead of crashing the caller, as the system's driver does.

#include "RequestLog.h"
#include "SimCard.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cardsim {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kDeviceTag = 0x44545651; // "QVTD"

constexpr std::size_t kCommandSize = 29;
constexpr std::size_t kReplySize = 138;
constexpr std::size_t kLargestRequest = 36;

std::uint32_t requestSize(std::uint32_t code) {
    switch (code) {
    case 2:
        return 36;
    case 3:
        return 32;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return 28;
    case 11:
    case 12:
    case 13:
        return 12;
    case 258:
    case 259:
    case 260:
        return 8;
    default:
        return 0;
    }
}

std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i) & 0xFF);
}
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8 & 0xFF);
}

#ifdef _WIN32

// True when every page of [address, address + size) is committed and allows the access.
bool accessible(std::uintptr_t address, std::size_t size, bool write) {
    if (address == 0 || address + size < address)
        return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    std::uintptr_t at = address;
    while (at < address + size) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0)
            return false;
        if (info.State != MEM_COMMIT || (info.Protect & PAGE_GUARD) ||
            !(info.Protect & (write ? writable : readable)))
            return false;
        at = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

bool copyFromCaller(void* to, std::uintptr_t from, std::size_t size) {
    if (!accessible(from, size, false))
        return false;
    std::memcpy(to, reinterpret_cast<const void*>(from), size);
    return true;
}

bool copyToCaller(std::uintptr_t to, const void* from, std::size_t size) {
    if (!accessible(to, size, true))
        return false;
    std::memcpy(reinterpret_cast<void*>(to), from, size);
    return true;
}

#else

// The kernel checks caller addresses for us: write() from an unreadable address and read() into an
// unwritable one fail with EFAULT instead of faulting. The bytes pass through a pipe; they are far
// smaller than its buffer.
bool copyThroughPipe(void* to, const void* from, std::size_t size) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    bool ok = ::write(fds[1], from, size) == static_cast<ssize_t>(size) &&
              ::read(fds[0], to, size) == static_cast<ssize_t>(size);
    ::close(fds[0]);
    ::close(fds[1]);
    return ok;
}

bool copyFromCaller(void* to, std::uintptr_t from, std::size_t size) {
    return from != 0 && copyThroughPipe(to, reinterpret_cast<const void*>(from), size);
}

bool copyToCaller(std::uintptr_t to, const void* from, std::size_t size) {
    return to != 0 && copyThroughPipe(reinterpret_cast<void*>(to), from, size);
}

#endif

std::uintptr_t addressOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

std::uint32_t folderHash(const fs::path& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (ec)
        canonical = folder;
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : canonical.generic_string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

struct Counts {
    std::uint32_t messages = 0, unread = 0, protectedOnes = 0, newest = 0;
};

Counts countOf(const std::vector<Page>& pages) {
    Counts c;
    c.messages = static_cast<std::uint32_t>(pages.size());
    for (const Page& p : pages) {
        if (p.state == 0x00 || p.state == 0x40)
            ++c.unread;
        if (p.state & 0x40)
            ++c.protectedOnes;
    }
    if (!pages.empty())
        c.newest = pages.front().number;
    return c;
}

// The message fields of a reply or memory answer: State, date, time and call type at `at`.
void putPageFields(unsigned char* at, const Page& p) {
    at[0] = p.state;
    at[1] = p.year;
    at[2] = p.month;
    at[3] = p.day;
    at[4] = p.hour;
    at[5] = p.minute;
    at[6] = static_cast<unsigned char>(p.callType);
}

} // namespace

struct Driver::Impl {
    Card card;
    std::uint32_t deviceId;

    fs::path disabledFlag() const { return card.folder() / ".card" / "disabled"; }
    bool disabled() const {
        std::error_code ec;
        return fs::exists(disabledFlag(), ec);
    }
    bool setEnabled(bool enabled) {
        std::error_code ec;
        if (enabled) {
            fs::remove(disabledFlag(), ec);
            return !ec;
        }
        std::FILE* flag = std::fopen(disabledFlag().string().c_str(), "wb");
        return flag && std::fclose(flag) == 0;
    }

    // Carries out one request on `buffer`, a copy of the caller's input. False refuses it.
    bool carryOut(std::uint32_t code, unsigned char* buffer, LoggedRequest& entry);
    bool pagerCommand(unsigned char* request, LoggedRequest& entry);
    void memoryMessage(std::uint32_t code, unsigned char* buffer);
};

bool Driver::Impl::carryOut(std::uint32_t code, unsigned char* b, LoggedRequest& entry) {
    if (disabled() && code != 259 && code != 260)
        return false;
    switch (code) {
    case 2: {
        const Counts c = countOf(card.messages());
        std::memset(b, 0, 36);
        put32(b, kDeviceTag);
        put32(b + 4, deviceId);
        put32(b + 8, 0x00010000);
        put32(b + 12, kCapacity);
        put32(b + 16, c.messages);
        put32(b + 20, 1);
        return true;
    }
    case 3: {
        const Counts c = countOf(card.messages());
        put32(b, c.messages);
        put32(b + 4, kCapacity);
        put32(b + 8, kCapacity - c.messages);
        put32(b + 12, c.unread);
        put32(b + 16, c.protectedOnes);
        put32(b + 20, card.nextNumber());
        put32(b + 24, kSlotSize);
        put32(b + 28, kHeaderSize);
        return true;
    }
    case 4:
    case 5:
        memoryMessage(code, b);
        return true;
    case 6:
    case 7:
    case 8:
    case 9:
        put32(b, 0);
        return true;
    case 10:
        return pagerCommand(b, entry);
    case 11: {
        const Counts c = countOf(card.messages());
        put32(b, c.newest);
        put32(b + 4, c.messages);
        put32(b + 8, c.unread);
        return true;
    }
    case 12:
        put32(b, 0);
        return true;
    case 13: {
        const Counts c = countOf(card.messages());
        put32(b, 1u | (c.unread ? 2u : 0u) | (c.messages == static_cast<std::uint32_t>(kCapacity) ? 4u : 0u));
        put32(b + 4, c.messages);
        put32(b + 8, kCapacity);
        return true;
    }
    case 258:
    case 259:
    case 260:
        if (!setEnabled(code != 258))
            return false;
        put32(b, 0);
        put32(b + 4, code == 258 ? 0 : 1);
        return true;
    default:
        return false;
    }
}

void Driver::Impl::memoryMessage(std::uint32_t code, unsigned char* b) {
    const std::vector<Page> pages = card.messages();
    std::size_t place = pages.size();
    if (code == 4) {
        place = get32(b + 4);
    } else {
        const std::uint32_t number = get32(b + 8);
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].number == number) {
                place = i;
                break;
            }
    }
    if (place >= pages.size()) {
        put32(b, 1);
        return;
    }
    const Page& p = pages[place];
    std::memset(b, 0, 28);
    put32(b + 4, static_cast<std::uint32_t>(place));
    put32(b + 8, p.number);
    putPageFields(b + 12, p);
    b[19] = static_cast<unsigned char>(p.text.size());
    std::memcpy(b + 20, p.text.data(), std::min<std::size_t>(p.text.size(), 8));
}

bool Driver::Impl::pagerCommand(unsigned char* request, LoggedRequest& entry) {
    if (get32(request + 8) != 1 || get32(request + 12) != kCommandSize || get32(request + 20) != kReplySize)
        return false;
    const std::uintptr_t commandAddress = get32(request + 16);
    const std::uintptr_t replyAddress = get32(request + 24);

    std::array<unsigned char, kCommandSize> command{};
    if (!copyFromCaller(command.data(), commandAddress, command.size()))
        return false;
    LoggedCommand c;
    c.code = get16(&command[0]);
    c.subCode = get16(&command[2]);
    c.number = get32(&command[16]);
    c.protect = command[26];
    c.read = command[27];
    entry.command = c;

    // The reply buffer must take the reply before the card acts: a refused request changes nothing.
    std::array<unsigned char, kReplySize> reply{};
    if (!copyFromCaller(reply.data(), replyAddress, reply.size()) ||
        !copyToCaller(replyAddress, reply.data(), reply.size()))
        return false;
    reply.fill(0);

    auto findPage = [&](const std::vector<Page>& pages) -> std::optional<Page> {
        for (const Page& p : pages)
            if (p.number == c.number)
                return p;
        return std::nullopt;
    };

    std::uint16_t status = 0;
    std::optional<Page> page;
    if (c.code == 273 && c.subCode == 4) {
        if (!card.refresh())
            return false;
    } else if (c.code == 274 && c.subCode == 4) {
        page = findPage(card.messages());
        if (!page || !card.remove(c.number)) {
            status = 1;
            page.reset();
        }
    } else if (c.code == 275 && c.subCode == 1) {
        if (card.setAttributes(c.number, c.protect != 0, c.read != 0))
            page = findPage(card.messages());
        else
            status = 1;
    } else {
        return false;
    }

    const Counts counts = countOf(card.messages());
    put16(&reply[0], c.code);
    put16(&reply[2], c.subCode);
    put16(&reply[4], status);
    if (page) {
        put32(&reply[8], page->number);
        putPageFields(&reply[12], *page);
        std::memcpy(&reply[34], page->text.data(), std::min<std::size_t>(page->text.size(), kTextBytes));
    }
    put16(&reply[134], counts.messages);
    put16(&reply[136], counts.unread);
    if (!copyToCaller(replyAddress, reply.data(), reply.size()))
        return false;
    put32(request, status);
    return true;
}

Driver::Driver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
}
Driver::~Driver() = default;

std::unique_ptr<Driver> Driver::open(const fs::path& cardFolder) {
    std::optional<Card> card = Card::open(cardFolder, nullptr);
    if (!card)
        return nullptr;
    const std::uint32_t id = folderHash(cardFolder);
    return std::unique_ptr<Driver>(new Driver(std::make_unique<Impl>(Impl{std::move(*card), id})));
}

bool Driver::request(std::uint32_t code, void* inBuffer, std::uint32_t inSize, void* outBuffer,
                     std::uint32_t outSize, std::uint32_t* bytesReturned) {
    LoggedRequest entry;
    entry.code = code;
    entry.inSize = inSize;
    entry.outSize = outSize;

    // The request works on a copy of the input; the output buffer must take the answer before the
    // card acts, so that a refused request changes nothing.
    const std::uint32_t size = requestSize(code);
    std::array<unsigned char, kLargestRequest> buffer{};
    std::array<unsigned char, kLargestRequest> output{};
    entry.accepted = size != 0 && inSize == size && outSize == size &&
                     copyFromCaller(buffer.data(), addressOf(inBuffer), size) &&
                     copyFromCaller(output.data(), addressOf(outBuffer), size) &&
                     copyToCaller(addressOf(outBuffer), output.data(), size) &&
                     impl_->carryOut(code, buffer.data(), entry) &&
                     copyToCaller(addressOf(outBuffer), buffer.data(), size);
    appendToRequestLog(impl_->card.folder(), entry);
    if (bytesReturned)
        *bytesReturned = entry.accepted ? size : 0;
    return entry.accepted;
}

} // namespace cardsim
