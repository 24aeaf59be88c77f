#include "card/CardConnection.h"

#include "card/CardDevice.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include "cardsim/SimDriver.h"
#endif

namespace {

void put16(std::uint8_t* p, quint16 v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fixed memory whose address fits in the request's 32-bit fields.
std::uint8_t* allocateFixed(std::size_t size) {
#ifdef _WIN32
    // A 64-bit process may get memory anywhere (heaps lie above 4 GB), so the block is placed in the
    // first free region of the low 4 GB that holds it, found by walking the address space.
    constexpr std::uint64_t kLimit = 0x100000000ULL;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::uint64_t granularity = system.dwAllocationGranularity;
    std::uint64_t at = granularity;
    while (at + size <= kLimit && at < reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress)) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &region, sizeof region) == 0)
            break;
        const std::uint64_t base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
        const std::uint64_t end = base + region.RegionSize;
        // Allocations start on the granularity.
        const std::uint64_t start = (std::max(base, at) + granularity - 1) / granularity * granularity;
        if (region.State == MEM_FREE && start + size <= end && start + size <= kLimit) {
            if (void* block = VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(start)), size,
                                           MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
                return static_cast<std::uint8_t*>(block); // zeroed by the system
        }
        at = end;
    }
    return nullptr;
#else
    return static_cast<std::uint8_t*>(cardsim::allocateLowMemory(size));
#endif
}

void freeFixed(std::uint8_t* block, std::size_t size) {
    if (!block)
        return;
#ifdef _WIN32
    (void)size;
    VirtualFree(block, 0, MEM_RELEASE);
#else
    cardsim::freeLowMemory(block, size);
#endif
}

quint32 address32(const void* p) { return static_cast<quint32>(reinterpret_cast<std::uintptr_t>(p)); }

} // namespace

CardConnection::CardConnection(CardDevice& device, Clock& clock) : device_(device), clock_(clock) {}

CardConnection::~CardConnection() {
    releaseBuffers();
    closeDriver();
}

bool CardConnection::allocateBuffers() {
    if (commandBuffer_)
        return true;
    commandBuffer_ = allocateFixed(kCommandSize);
    replyBuffer_ = allocateFixed(kReplySize);
    if (commandBuffer_ && replyBuffer_)
        return true;
    releaseBuffers();
    return false;
}

void CardConnection::releaseBuffers() {
    freeFixed(commandBuffer_, kCommandSize);
    freeFixed(replyBuffer_, kReplySize);
    commandBuffer_ = nullptr;
    replyBuffer_ = nullptr;
}

void CardConnection::openDriver() {
    device_.open();
    put32(deviceObject_.data() + 4, 0);
    device_.request(DriverRequest::GetDeviceObject, deviceObject_.data(), kDeviceObjectSize);
}

void CardConnection::closeDriver() {
    if (device_.isOpen())
        device_.close();
}

void CardConnection::SendPagerCommand(quint16 code, quint16 subCode, qint32 messageNumber, Pause kind,
                                      std::optional<quint8> protectFlag, std::optional<quint8> readFlag) {
    std::memcpy(commandRequest_.deviceObject, deviceObject_.data(), sizeof commandRequest_.deviceObject);
    commandRequest_.commandCount = 1;
    commandRequest_.commandSize = kCommandSize;
    commandRequest_.commandAddress = address32(commandBuffer_);
    commandRequest_.replySize = kReplySize;
    commandRequest_.replyAddress = address32(replyBuffer_);

    put16(commandBlock_.data(), code);
    put16(commandBlock_.data() + 2, subCode);
    put32(commandBlock_.data() + 16, static_cast<quint32>(messageNumber));
    if (protectFlag)
        commandBlock_[26] = *protectFlag;
    if (readFlag)
        commandBlock_[27] = *readFlag;

    // Without the fixed buffers there is nothing the driver could read the command from.
    if (commandBuffer_) {
        std::memcpy(commandBuffer_, commandBlock_.data(), kCommandSize);
        device_.request(DriverRequest::PagerCommand, &commandRequest_, kRequestSize);
    }
    pause(kind);
    if (replyBuffer_)
        std::memcpy(replyRecord_.data(), replyBuffer_, kReplySize);
}

void CardConnection::pauseAndCopyReply() {
    clock_.sleep(kCardCommandPause);
    if (replyBuffer_)
        std::memcpy(replyRecord_.data(), replyBuffer_, kReplySize);
}

void CardConnection::pause(Pause kind) {
    if (kind == Pause::Long) {
        clock_.sleep(kCardCommandPause);
        return;
    }
    // The short pause only spins a moment; it waits for nothing in particular.
    volatile int rounds = 0;
    for (int round = 0; round < kShortPauseRounds; ++round)
        rounds = round;
    (void)rounds;
}
