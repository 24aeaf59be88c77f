/*
 * Puts a pager command together, has the driver carry it out and keeps a copy of the reply. The
 * buffers and the driver's device object are fetched first; each send then fills the request and
 * the command block, copies the block to the fixed buffer, calls the driver, pauses and copies the
 * reply out. The command block lives on between sends, and nothing here is locked, so only one
 * thread may use the connection at a time.
 */
#include "card/CardConnection.h"

#include "platform/CardDevice.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/LowMemory.h"

#include <algorithm>
#include <cstring>


namespace {

// Low byte first: 273 is 0x0111 and is stored as 11 01.
void put16(std::uint8_t* p, quint16 v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Keeps the low 32 bits only, so it is right just for memory below 4 GB; null becomes 0.
quint32 address32(const void* p) { return static_cast<quint32>(reinterpret_cast<std::uintptr_t>(p)); }

} // namespace

CardConnection::CardConnection(CardDevice& device, Clock& clock) : device_(device), clock_(clock) {}

CardConnection::~CardConnection() {
    releaseBuffers();
    closeDriver();
}

// Both buffers are held or neither, which is why commandBuffer_ alone can answer for the two.
bool CardConnection::allocateBuffers() {
    if (commandBuffer_)
        return true;
    commandBuffer_ = static_cast<std::uint8_t*>(lowmemory::allocate(kCommandSize));
    replyBuffer_ = static_cast<std::uint8_t*>(lowmemory::allocate(kReplySize));
    if (commandBuffer_ && replyBuffer_)
        return true;
    releaseBuffers();
    return false;
}

void CardConnection::releaseBuffers() {
    lowmemory::release(commandBuffer_, kCommandSize);
    lowmemory::release(replyBuffer_, kReplySize);
    commandBuffer_ = nullptr;
    replyBuffer_ = nullptr;
}

void CardConnection::openDriver() {
    device_.open();
    // Bytes 4 to 7 go to the driver as zero, also on a second opening, when the array still holds
    // the earlier answer.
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

    // The block's layout: code at byte 0, subcode at 2, message number at 16 to 19, the flags at
    // 26 and 27. The rest of the 29 bytes stay zero, as nothing writes them.
    put16(commandBlock_.data(), code);
    put16(commandBlock_.data() + 2, subCode);
    put32(commandBlock_.data() + 16, static_cast<quint32>(messageNumber));
    if (protectFlag)
        commandBlock_[26] = *protectFlag;
    if (readFlag)
        commandBlock_[27] = *readFlag;

    // Without the fixed buffers there is nothing the driver could read the command from.
    if (commandBuffer_) {
        // The driver is given the fixed buffer's address, so the block must be copied there before
        // the request.
        std::memcpy(commandBuffer_, commandBlock_.data(), kCommandSize);
        const bool answered = device_.request(DriverRequest::PagerCommand, &commandRequest_, kRequestSize);
        qCDebug(lcCard) << "pager command" << code << subCode << "message" << messageNumber
                        << (answered ? "answered" : "refused by the driver");
    } else {
        qCDebug(lcCard) << "pager command" << code << subCode << "not sent: no command buffers";
    }
    // The pause is kept even when the command was refused or not sent. The reply is copied after
    // it, so that what is written during the pause is included.
    pause(kind);
    if (replyBuffer_)
        std::memcpy(replyRecord_.data(), replyBuffer_, kReplySize);
}

void CardConnection::pauseAndCopyReply() {
    clock_.sleep(kCardCommandPause);
    if (replyBuffer_)
        std::memcpy(replyRecord_.data(), replyBuffer_, kReplySize);
}

// The long pause goes through the clock, so the Clock passed in decides how it elapses; the short
// one does not use it. The volatile counter keeps the empty loop from being optimised away.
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
