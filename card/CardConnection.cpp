#include "card/CardConnection.h"

#include "card/CardDevice.h"
#include "platform/Clock.h"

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
    return static_cast<std::uint8_t*>(GlobalLock(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size)));
#else
    return static_cast<std::uint8_t*>(cardsim::allocateLowMemory(size));
#endif
}

void freeFixed(std::uint8_t* block, std::size_t size) {
    if (!block)
        return;
#ifdef _WIN32
    (void)size;
    GlobalFree(GlobalHandle(block));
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

void CardConnection::allocateBuffers() {
    if (commandBuffer_)
        return;
    commandBuffer_ = allocateFixed(kCommandSize);
    replyBuffer_ = allocateFixed(kReplySize);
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
    std::memcpy(commandRequest_.data(), deviceObject_.data(), 8);
    put32(commandRequest_.data() + 8, 1);
    put32(commandRequest_.data() + 12, kCommandSize);
    put32(commandRequest_.data() + 16, address32(commandBuffer_));
    put32(commandRequest_.data() + 20, kReplySize);
    put32(commandRequest_.data() + 24, address32(replyBuffer_));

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
        device_.request(DriverRequest::PagerCommand, commandRequest_.data(), kRequestSize);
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
