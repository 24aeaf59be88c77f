#include "cardsim/FileBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file is read whole whatever its size: below, at and above the read's block and the card's
// memory, the empty file, and a file of the system's own that tells no size.
TEST(FileBytes, ReadsEveryFileWhole) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    for (const std::size_t size : {0u, 1u, 16383u, 16384u, 16385u, 49341u, 200000u}) {
        const fs::path file = fs::path(temp.path().toStdString()) / ("f" + std::to_string(size));
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));

        EXPECT_EQ(cardsim::readFileBytes<std::string>(file), bytes) << size;
        using Bytes = std::vector<unsigned char, cardsim::UninitialisedAllocator<unsigned char>>;
        const std::optional<Bytes> asBytes = cardsim::readFileBytes<Bytes>(file);
        ASSERT_TRUE(asBytes) << size;
        EXPECT_EQ(std::string(asBytes->begin(), asBytes->end()), bytes) << size;
    }
    EXPECT_FALSE(cardsim::readFileBytes<std::string>(fs::path(temp.path().toStdString()) / "missing"));
}

#ifdef __linux__
TEST(FileBytes, ReadsAFileThatTellsNoSize) {
    const fs::path file = "/proc/self/mountinfo";
    std::ifstream in(file, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(cardsim::readFileBytes<std::string>(file), expected);
}
#endif

} // namespace
