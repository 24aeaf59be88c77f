#pragma once

#include "platform/RegularFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace cardsim {

// The bounds of what the simulated card reads: its memory image and its files are small, and a
// folder given to the tool may hold anything (a FIFO, a link to /dev/zero, a huge sparse file).
inline constexpr std::size_t kMaxCardFileBytes = 1024 * 1024;

// An allocator whose elements start uninitialised: a buffer that a read fills at once is not
// zeroed first (the card's memory is read whole at every page and every command).
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A path as the system's calls take it (UTF-8 on Windows, where the reader widens it again).
#ifdef _WIN32
inline std::string systemPath(const std::filesystem::path& file) {
    const std::u8string name = file.u8string();
    return std::string(name.begin(), name.end());
}
#else
inline const std::string& systemPath(const std::filesystem::path& file) {
    return file.native();
}
#endif

// The whole of `file` as bytes (a std::string or a std::vector of bytes); nothing when it is not a
// regular file (a link to one is followed), is larger than `maxBytes`, or cannot be read. It never
// waits on a FIFO or reads on past the bound.
template <typename Buffer>
std::optional<Buffer> readFileBytes(const std::filesystem::path& file, std::size_t maxBytes = kMaxCardFileBytes) {
    std::string bytes;
    if (!regularfile::read(systemPath(file), maxBytes, regularfile::Links::Follow, bytes).ok())
        return std::nullopt;
    if constexpr (std::is_same_v<Buffer, std::string>)
        return bytes;
    else
        return Buffer(bytes.begin(), bytes.end());
}

} // namespace cardsim
