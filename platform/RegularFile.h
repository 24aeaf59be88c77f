#pragma once

#include <cstddef>
#include <string>

// Reading and replacing the program's files without trusting what lies at their path. A file is read
// only when it is a regular file: never a FIFO (whose open would wait for a writer), a device (a link
// to /dev/zero never ends), a folder, or, for the program's own files, a symbolic link; it is opened
// without waiting and read no further than a bound, so a huge or sparse file costs no more than the
// bound. A file is replaced whole through a temporary file and a rename, never written through a
// link. Standard library and system calls only: the simulated card and its tool read this way too.
// Paths are in the system's encoding (UTF-8 here, converted to wide characters on Windows).
namespace regularfile {

// Whether a symbolic link at the path is followed to its target (a card's volume may be linked), or
// refused (the program's own files: outbox, ledger, settings, the data files).
enum class Links { Refuse, Follow };

enum class Status {
    Read,       // the whole file, within the bound
    Missing,    // nothing at the path
    Link,       // a symbolic link, and links are refused
    NotRegular, // a FIFO, a device, a socket or a folder
    TooLarge,   // larger than the bound
    Unreadable, // the system refused to open or read it (`error`)
};

struct Outcome {
    Status status = Status::Unreadable;
    std::size_t size = 0;    // bytes read
    int error = 0;           // the system's error number, for Unreadable
    const char* what = "";   // for NotRegular: "a FIFO", "a folder", "a device", "a socket"
    bool ok() const { return status == Status::Read; }
};

// Reads the whole file at `path` into `bytes` (replacing what it held).
Outcome read(const std::string& path, std::size_t maxBytes, Links links, std::string& bytes);
// Reads at most `capacity` bytes of the file into `buffer`: the start of a larger file (a card's file
// is read no further than the card can hold, however large the file claims to be).
Outcome readInto(const std::string& path, char* buffer, std::size_t capacity, Links links);
// The same for a path given as a NUL-ended string (no copy of it is made).
Outcome readInto(const char* path, char* buffer, std::size_t capacity, Links links);

// What lies at the path, without following a link.
enum class Kind { Missing, Regular, Link, Other };
Kind kindOf(const std::string& path);

// The reason a read or a replacement failed, in words: "a symbolic link", "a FIFO, not a regular
// file", "larger than 65536 bytes", or the system's own text.
std::string describe(const Outcome& outcome, std::size_t maxBytes = 0);

struct Replaced {
    bool ok = false;
    std::string error; // why not, for the caller's message
};
// Replaces the file at `path` with `size` bytes: written to a new file in the same folder, flushed to
// the disk, then renamed over the old one, so that a failure at any point leaves the old file whole.
// A symbolic link, a FIFO, a device or a folder at the path is refused, never written through.
Replaced replace(const std::string& path, const char* bytes, std::size_t size);

} // namespace regularfile
