#pragma once

// What the fuzz targets share: a property check that stops the run with the input as a finding, and
// the input as text in the forms the program meets it.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The bytes as UTF-16 units, two bytes each (an odd last byte is dropped): every character, paired
// surrogates and lone ones alike.
inline QString utf16Of(const std::uint8_t* data, std::size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return text;
}

// Takes values off the front of an input; once it is used up every value is zero.
class FuzzInput final {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remaining() const { return size_ - at_; }

    template <typename T> T take() {
        T value{};
        for (std::size_t i = 0; i < sizeof(T) && at_ < size_; ++i)
            value = static_cast<T>(value | static_cast<T>(static_cast<T>(data_[at_++]) << (8 * i)));
        return value;
    }
    bool takeBool() { return take<std::uint8_t>() & 1; }

    // A value from lo to hi, both included.
    template <typename T> T takeIn(T lo, T hi) {
        const auto span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
        const std::uint64_t raw = span < 0x100     ? take<std::uint8_t>()
                                  : span < 0x10000 ? take<std::uint16_t>()
                                                   : take<std::uint32_t>();
        return static_cast<T>(static_cast<std::uint64_t>(lo) + (span == UINT64_MAX ? raw : raw % (span + 1)));
    }

    // Up to `most` bytes: a length byte, then that many bytes (fewer at the end of the input).
    std::string takeBytes(std::size_t most) {
        const std::size_t wanted = takeIn<std::size_t>(0, most); // before remaining() is read
        const std::size_t n = std::min(wanted, remaining());
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
