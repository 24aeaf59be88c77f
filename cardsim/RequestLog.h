#pragma once

// The simulated driver's request log, DIR/.card/requests.log: one line per request the card received,
// accepted or refused, in the order they arrived. Each line is blank-separated key=value fields in
// decimal:
//
//   code=2 in=36 out=36 accepted=1
//   code=10 in=28 out=28 accepted=1 command=275 subcode=1 number=7 protect=0 read=1
//
// code, in and out are the request's code and buffer sizes; accepted is 1 when the driver carried the
// request out and 0 when it refused it. A request 10 whose command block could be read adds the
// command's code, sub-code, message number and its protect and read flag bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardsim {

struct LoggedCommand {
    std::uint16_t code = 0;
    std::uint16_t subCode = 0;
    std::uint32_t number = 0;
    std::uint8_t protect = 0;
    std::uint8_t read = 0;

    bool operator==(const LoggedCommand&) const = default;
};

struct LoggedRequest {
    std::uint32_t code = 0;
    std::uint32_t inSize = 0;
    std::uint32_t outSize = 0;
    bool accepted = false;
    std::optional<LoggedCommand> command;

    bool operator==(const LoggedRequest&) const = default;
};

std::filesystem::path requestLogPath(const std::filesystem::path& cardFolder);

// One line of the log, without its line end, and back; nothing for a line that is not one.
std::string formatRequestLogLine(const LoggedRequest& request);
std::optional<LoggedRequest> parseRequestLogLine(std::string_view line);

// Appends one line to the card's log.
bool appendToRequestLog(const std::filesystem::path& cardFolder, const LoggedRequest& request);

// The requests of the card's log, oldest first; lines that cannot be read are passed over.
std::vector<LoggedRequest> readRequestLog(const std::filesystem::path& cardFolder);

// Empties the card's log.
void clearRequestLog(const std::filesystem::path& cardFolder);

} // namespace cardsim
