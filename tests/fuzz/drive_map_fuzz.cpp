// The drive map (VORLIX_DRIVES), the mount table's label search and the driver's request log.

#include "FuzzCheck.h"
#include "cardsim/DriveMap.h"
#include "cardsim/RequestLog.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const auto& [letter, folder] : cardsim::parseDriveMap(text)) {
        FUZZ_CHECK(letter >= 'D' && letter <= 'I');
        FUZZ_CHECK(!folder.empty());
    }

    // The input as a mount table: whatever it says, the search ends, and it finds nothing in a
    // folder of labels that does not exist.
    FUZZ_CHECK(!cardsim::mountedVolumeLabel("/media/card", text, "/nonexistent/by-label"));

    // Each line as a log line: one that reads is written back the same way and reads the same.
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view line = text.substr(from, end - from);
        if (const std::optional<cardsim::LoggedRequest> request = cardsim::parseRequestLogLine(line)) {
            const std::string written = cardsim::formatRequestLogLine(*request);
            FUZZ_CHECK(written.find('\n') == std::string::npos);
            FUZZ_CHECK(cardsim::parseRequestLogLine(written) == request);
        }
        from = end + 1;
    }
    return 0;
}
