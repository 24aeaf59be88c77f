/*
 * Turns requests into text lines and back, and keeps them in a log file inside the card's folder.
 * Appending formats a request and adds the line end; reading splits the file at line ends and
 * parses each piece. The formatter and the parser share their key names only by convention, so a
 * key changed in one must be changed in the other. The file is opened anew for each append, and
 * its folder must already exist.
 */
#include "RequestLog.h"

#include "FileBytes.h"

#include <charconv>
#include <cstdio>
#include <map>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cardsim {

namespace fs = std::filesystem;

fs::path requestLogPath(const fs::path& cardFolder) {
    return cardFolder / ".card" / "requests.log";
}

std::string formatRequestLogLine(const LoggedRequest& r) {
    std::string line = "code=" + std::to_string(r.code) + " in=" + std::to_string(r.inSize) +
                       " out=" + std::to_string(r.outSize) + " accepted=" + (r.accepted ? "1" : "0");
    if (r.command) {
        const LoggedCommand& c = *r.command;
        // to_string widens the 8-bit flags to int, so they are written as decimal numbers and not
        // as raw characters.
        line += " command=" + std::to_string(c.code) + " subcode=" + std::to_string(c.subCode) +
                " number=" + std::to_string(c.number) + " protect=" + std::to_string(c.protect) +
                " read=" + std::to_string(c.read);
    }
    return line;
}

namespace {

template <typename T>
bool readField(const std::map<std::string_view, std::string_view>& fields, std::string_view key, T& value) {
    const auto it = fields.find(key);
    if (it == fields.end())
        return false;
    const std::string_view text = it->second;
    // from_chars reports a number too large for the field's type, such as 300 for an 8-bit flag,
    // and leaves the value alone. The test of the end refuses trailing characters, as in "7x".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<LoggedRequest> parseRequestLogLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Collecting the fields first makes their order irrelevant. Unknown keys are ignored, and a
    // repeated key keeps its last value.
    std::map<std::string_view, std::string_view> fields;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        const std::string_view field = line.substr(0, blank);
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        if (field.empty())
            continue;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    LoggedRequest r;
    // Read as an int because from_chars does not take a bool; the range test below then admits
    // just 0 and 1.
    int accepted = 0;
    if (!readField(fields, "code", r.code) || !readField(fields, "in", r.inSize) ||
        !readField(fields, "out", r.outSize) || !readField(fields, "accepted", accepted) || accepted < 0 ||
        accepted > 1)
        return std::nullopt;
    r.accepted = accepted == 1;
    // The command key decides for the whole group: once it is present, the other four fields are
    // required, and one missing or malformed field rejects the line.
    if (fields.count("command")) {
        LoggedCommand c;
        if (!readField(fields, "command", c.code) || !readField(fields, "subcode", c.subCode) ||
            !readField(fields, "number", c.number) || !readField(fields, "protect", c.protect) ||
            !readField(fields, "read", c.read))
            return std::nullopt;
        r.command = c;
    }
    return r;
}

bool appendToRequestLog(const fs::path& cardFolder, const LoggedRequest& request) {
    // The line end is part of the same buffer, so that text and line end go out in one write.
    const std::string line = formatRequestLogLine(request) + "\n";
#ifdef _WIN32
    std::FILE* out = std::fopen(requestLogPath(cardFolder).string().c_str(), "ab");
    if (!out)
        return false;
    const bool ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    return std::fclose(out) == 0 && ok;
#else
    // One write to a file opened for appending: lines of concurrent requests do not interleave.
    const int fd =
        ::open(requestLogPath(cardFolder).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close comes first in the condition so that the descriptor is released even after a failed or
    // short write.
    return ::close(fd) == 0 && ok;
#endif
}

std::vector<LoggedRequest> readRequestLog(const fs::path& cardFolder) {
    std::vector<LoggedRequest> requests;
    // The views below point into this string, so it has to outlive the loop; the parsed requests
    // hold plain values and do not depend on it. A log that cannot be read counts as empty.
    const std::string text = readFileBytes<std::string>(requestLogPath(cardFolder)).value_or(std::string());
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (std::optional<LoggedRequest> r = parseRequestLogLine(rest.substr(0, end)))
            requests.push_back(*r);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return requests;
}

void clearRequestLog(const fs::path& cardFolder) {
    std::error_code ec;
    // The file is removed rather than cut to nothing, and the next append creates it again. The
    // error is dropped, so clearing a log that does not exist does no harm.
    fs::remove(requestLogPath(cardFolder), ec);
}

} // namespace cardsim
