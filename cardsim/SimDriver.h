#pragma once

// The simulated card driver: the device the program and the device interface library open as
// \\.\QVTDRV on machines without the card. Requests are synchronous; one buffer is input and output.
//
// Codes and buffer sizes: 2 (36 bytes, device object), 3 (32, memory object), 4-9 (28, memory
// read/write), 10 (28, pager command), 11 and 12 (12, pager event), 13 (12, device status),
// 258 (8, disable), 259 (8, enable), 260 (8, reset). A request with another code or size is refused.
// After a successful request the first 32-bit word of the buffer is the driver's result.
//
// Request 10 carries the 32-bit addresses of a 29-byte command block and a 138-byte reply buffer
// (offsets 16 and 24); the driver reads the command through the first, carries it out on the card
// (273/4 refresh, 274/4 delete, 275/1 set attributes from the flags at offsets 26 and 27) and writes
// the reply through the second.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace cardsim {

class Driver final {
public:
    // Opens the driver for the card in `cardFolder`; nothing when that folder is not a card.
    static std::unique_ptr<Driver> open(const std::filesystem::path& cardFolder);

    // One request. Returns false when the driver refuses it (unknown code, wrong size, bad address).
    bool request(std::uint32_t code, void* inBuffer, std::uint32_t inSize, void* outBuffer,
                 std::uint32_t outSize, std::uint32_t* bytesReturned);

    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

private:
    struct Impl;
    explicit Driver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace cardsim
