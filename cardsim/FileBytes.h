#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace cardsim {

// The whole of `file` as bytes (a std::string or a std::vector of bytes); nothing when it cannot be
// opened or read. Read through the C library in blocks: the card's files are read at every command,
// and the C++ streams would bring their locale machinery into every program that reads a card.
template <typename Buffer> std::optional<Buffer> readFileBytes(const std::filesystem::path& file) {
    std::FILE* in = std::fopen(file.string().c_str(), "rb");
    if (!in)
        return std::nullopt;
    Buffer bytes;
    // Room for the whole file at once (files of the system's own, like the mount table, tell no size).
    std::error_code sizeUnknown;
    if (const auto size = std::filesystem::file_size(file, sizeUnknown); !sizeUnknown)
        bytes.reserve(static_cast<std::size_t>(size));
    char block[16 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return std::nullopt;
    return bytes;
}

} // namespace cardsim
