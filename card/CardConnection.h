#pragma once

#include <QtGlobal>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

class CardDevice;
class Clock;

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
    static constexpr int kRequestSize = 28;
    static constexpr int kCommandSize = 29;
    static constexpr int kReplySize = 138;

    CardConnection(CardDevice& device, Clock& clock);
    ~CardConnection();
    CardConnection(const CardConnection&) = delete;
    CardConnection& operator=(const CardConnection&) = delete;

    // Start-up: the two fixed buffers (memory whose addresses fit the request's 32-bit fields).
    void allocateBuffers();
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
    std::array<std::uint8_t, kRequestSize> commandRequest_{};
    std::array<std::uint8_t, kReplySize> replyRecord_{};
    std::uint8_t* commandBuffer_ = nullptr;
    std::uint8_t* replyBuffer_ = nullptr;
};
