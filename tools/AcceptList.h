#pragma once

// Which pages the feed takes, and their call type: the accept file (feed.conf in the card folder by
// default), UTF-8, one pager address a line, "#" starting a comment:
//
//   1234567        every page to 1234567, call type by the page's function: 0, 1, 2 give A, B, C and
//                  3 gives C; a FLEX page, which carries no function, gives A
//   1234568 B      every page to 1234568, call type B
//
// An accept file that lists no address takes every page, as does no accept file at all.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace feed {

class AcceptList final {
public:
    // The list of a file's text; nothing, with `error` saying which line and why, when a line is not
    // an address with an optional call type.
    static std::optional<AcceptList> parse(QStringView text, QString* error);

    // A list that takes every page with the function's call type.
    AcceptList() = default;

    // The call type a page to `address` gets, or nothing when the list does not take it.
    std::optional<char> callTypeFor(std::uint64_t address, std::optional<int> function) const;

    bool takesEverything() const { return entries_.empty(); }

    // The call type of a page's function when the list names none.
    static char defaultCallType(std::optional<int> function);

    // The accept file `vorlix-card init` writes: the rules above as comments and an example.
    static QString exampleFile();

private:
    std::unordered_map<std::uint64_t, std::optional<char>> entries_;
};

} // namespace feed
