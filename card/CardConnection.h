#pragma once

#include <QtGlobal>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

class CardDevice;
class Clock;

// The pager command request (driver request 10) as the driver reads it: the first 8 bytes of the
// device object, then five little-endian 32-bit words; the two addresses are where the driver reads
// the command and writes the reply, so both buffers must lie below 4 GB.
struct PagerCommandRequest {
    std::uint8_t deviceObject[8];
    std::uint32_t commandCount;   // always 1
    std::uint32_t commandSize;    // 29
    std::uint32_t commandAddress; // CommandBuffer
    std::uint32_t replySize;      // 138
    std::uint32_t replyAddress;   // ReplyBuffer
};
// The same 28 bytes on every target the program is built for (32 and 64 bit, Windows and others).
static_assert(sizeof(PagerCommandRequest) == 28);
static_assert(offsetof(PagerCommandRequest, commandCount) == 8);
static_assert(offsetof(PagerCommandRequest, commandSize) == 12);
static_assert(offsetof(PagerCommandRequest, commandAddress) == 16);
static_assert(offsetof(PagerCommandRequest, replySize) == 20);
static_assert(offsetof(PagerCommandRequest, replyAddress) == 24);
static_assert(std::endian::native == std::endian::little, "the driver reads little-endian words");

// The program's connection to the card: the driver handle, the device object, the command block,
// the two fixed buffers whose addresses travel in every command request, and the copy of the reply.
class CardConnection final {
public:
    enum class Pause { Long, Short };

    static constexpr quint16 RefreshFileCommand = 273;
    static constexpr quint16 RefreshSubCode = 4;
    static constexpr quint16 DeleteCommand = 274;
    static constexpr quint16 DeleteSubCode = 4;
    static constexpr quint16 SetAttributesCommand = 275;
    static constexpr quint16 SetAttributesSubCode = 1;

    // The long pause lets the card carry out a command; the short one only yields a moment.
    static constexpr std::chrono::milliseconds kCardCommandPause{300};
    static constexpr int kShortPauseRounds = 1001;

    static constexpr int kDeviceObjectSize = 36;
    static constexpr int kRequestSize = sizeof(PagerCommandRequest);
    static constexpr int kCommandSize = 29;
    static constexpr int kReplySize = 138;

    CardConnection(CardDevice& device, Clock& clock);
    ~CardConnection();
    CardConnection(const CardConnection&) = delete;
    CardConnection& operator=(const CardConnection&) = delete;

    // Start-up: the two fixed buffers (memory whose addresses fit the request's 32-bit fields). False
    // when no such memory can be had: then no command could ever reach the card.
    bool allocateBuffers();
    // Start-up: open the driver and fetch the device object. Neither outcome is examined.
    void openDriver();
    // Shutdown: release the buffers and close the driver.
    void releaseBuffers();
    void closeDriver();

    // Sends one command and copies the reply. The attribute command writes the flags it is given;
    // a flag not given keeps its last value in the command block.
    void SendPagerCommand(quint16 code, quint16 subCode, qint32 messageNumber, Pause pause,
                          std::optional<quint8> protectFlag = std::nullopt,
                          std::optional<quint8> readFlag = std::nullopt);

    // The extra wait of a deletion: 300 ms, then a second copy of the reply buffer without a command.
    void pauseAndCopyReply();

    const std::array<std::uint8_t, kReplySize>& ReplyRecord() const { return replyRecord_; }
    bool buffersAllocated() const { return commandBuffer_ != nullptr; }

private:
    void pause(Pause kind);

    CardDevice& device_;
    Clock& clock_;
    std::array<std::uint8_t, kDeviceObjectSize> deviceObject_{};
    std::array<std::uint8_t, kCommandSize> commandBlock_{};
    PagerCommandRequest commandRequest_{};
    std::array<std::uint8_t, kReplySize> replyRecord_{};
    std::uint8_t* commandBuffer_ = nullptr;
    std::uint8_t* replyBuffer_ = nullptr;
};
