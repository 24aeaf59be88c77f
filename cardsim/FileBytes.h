#pragma once

#include "platform/RegularFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

namespace cardsim {

// The bounds of what the simulated card reads: its memory image and its files are small, and a
// folder given to the tool may hold anything (a FIFO, a link to /dev/zero, a huge sparse file).
inline constexpr std::size_t kMaxCardFileBytes = 1024 * 1024;

// The whole of `file` as bytes (a std::string or a std::vector of bytes); nothing when it is not a
// regular file (a link to one is followed), is larger than `maxBytes`, or cannot be read. It never
// waits on a FIFO or reads on past the bound.
template <typename Buffer>
std::optional<Buffer> readFileBytes(const std::filesystem::path& file, std::size_t maxBytes = kMaxCardFileBytes) {
    std::string bytes;
    const std::u8string name = file.u8string();
    if (!regularfile::read(std::string(name.begin(), name.end()), maxBytes, regularfile::Links::Follow, bytes).ok())
        return std::nullopt;
    if constexpr (std::is_same_v<Buffer, std::string>)
        return bytes;
    else
        return Buffer(bytes.begin(), bytes.end());
}

} // namespace cardsim
