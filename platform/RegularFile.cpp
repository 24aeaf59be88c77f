#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace regularfile {

namespace {

#ifdef _WIN32

std::wstring wide(const char* path) {
    return std::filesystem::path(reinterpret_cast<const char8_t*>(path)).wstring();
}
std::wstring wide(const std::string& path) {
    return wide(path.c_str());
}

// Opens the file for reading. A link is opened as itself when links are refused (and then
// refused), a FIFO or a device is told by its file type; neither blocks on Windows.
Outcome openRead(const char* path, Links links, HANDLE& handle) {
    Outcome o;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (links == Links::Refuse)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    handle = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
            o.status = Status::Missing;
        } else if (e == ERROR_ACCESS_DENIED && GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES &&
                   (GetFileAttributesW(wide(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
            o.status = Status::NotRegular;
            o.what = "a folder";
        } else {
            o.status = Status::Unreadable;
            o.error = static_cast<int>(e);
        }
        return o;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        o.status = Status::NotRegular;
        o.what = "a device";
        return o;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        o.status = Status::Unreadable;
        o.error = static_cast<int>(GetLastError());
        return o;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        o.status = Status::Link;
        return o;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        o.status = Status::NotRegular;
        o.what = "a folder";
        return o;
    }
    o.status = Status::Read;
    o.size = static_cast<std::size_t>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return o;
}


#else

// Opens the file for reading without waiting: O_NONBLOCK makes the open of a FIFO return at once,
// O_NOFOLLOW refuses a link, and the file's type is then looked at on the open file itself, so that
// nothing swapped in between a check and the open can be read.
Outcome openRead(const char* path, Links links, int& fd) {
    Outcome o;
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    do
        fd = ::open(path, flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        struct stat st{};
        if (e == ENOENT || e == ENOTDIR) {
            o.status = Status::Missing;
        } else if (e == ELOOP && links == Links::Refuse && ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
            o.status = Status::Link;
        } else if (e == ENXIO) { // a socket, or a FIFO opened for writing only
            o.status = Status::NotRegular;
            o.what = "a socket";
        } else {
            o.status = Status::Unreadable;
            o.error = e;
        }
        return o;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        o.status = Status::Unreadable;
        o.error = errno;
        return o;
    }
    if (!S_ISREG(st.st_mode)) {
        o.status = Status::NotRegular;
        o.what = S_ISFIFO(st.st_mode)  ? "a FIFO"
                 : S_ISDIR(st.st_mode) ? "a folder"
                 : S_ISSOCK(st.st_mode) ? "a socket"
                                        : "a device";
        return o;
    }
    // O_NONBLOCK stays on: it changes nothing for reading a regular file (the system reads such a
    // file as it does without it), and a page costs no two more system calls.
    o.status = Status::Read;
    o.size = static_cast<std::size_t>(st.st_size);
    return o;
}


#endif

#ifdef _WIN32
using Handle = HANDLE;
const HANDLE kNoHandle = INVALID_HANDLE_VALUE;
void closeHandle(HANDLE h) {
    CloseHandle(h);
}
// One read of at most `want` bytes: the count, or -1 with the error in `error`.
long long readSome(HANDLE h, char* into, std::size_t want, int& error) {
    DWORD got = 0;
    if (!ReadFile(h, into, static_cast<DWORD>(std::min<std::size_t>(want, 1 << 20)), &got, nullptr)) {
        error = static_cast<int>(GetLastError());
        return -1;
    }
    return got;
}
#else
using Handle = int;
constexpr int kNoHandle = -1;
void closeHandle(int fd) {
    ::close(fd);
}
long long readSome(int fd, char* into, std::size_t want, int& error) {
    while (true) {
        const ssize_t n = ::read(fd, into, want);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}
#endif

struct OpenFile {
    Handle handle = kNoHandle;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (handle != kNoHandle)
            closeHandle(handle);
    }
};

// Opens the file and checks its size against the bound before anything is read, so that a 2 GB
// sparse file is refused at once.
Outcome openChecked(const std::string& path, std::size_t maxBytes, Links links, OpenFile& file) {
    Outcome o = openRead(path.c_str(), links, file.handle);
    if (o.ok() && o.size > maxBytes)
        o.status = Status::TooLarge;
    return o;
}

} // namespace

Outcome read(const std::string& path, std::size_t maxBytes, Links links, std::string& bytes) {
    bytes.clear();
    OpenFile file;
    Outcome o = openChecked(path, maxBytes, links, file);
    if (!o.ok())
        return o;
    // Read to the end: a file that grew since its size was looked at is judged by what it holds, and
    // one byte past the bound is enough to refuse it. The first read asks for one byte more than the
    // size told, straight into the result: a read that returns less has met the end of the file, so
    // a file that does not grow meanwhile takes one read; one that tells no size (the system's own,
    // like the mount table) is read on in blocks until a read returns nothing.
    std::size_t want = std::min(o.size, maxBytes) + 1;
    std::size_t filled = 0;
    while (true) {
        bytes.resize(filled + want);
        const long long n = readSome(file.handle, bytes.data() + filled, want, o.error);
        if (n < 0) {
            o.status = Status::Unreadable;
            bytes.clear();
            return o;
        }
        filled += static_cast<std::size_t>(n);
        if (filled > maxBytes) {
            o.status = Status::TooLarge;
            bytes.clear();
            return o;
        }
        if (n == 0 || (o.size > 0 && filled >= o.size && static_cast<std::size_t>(n) < want))
            break;
        want = 64 * 1024;
    }
    bytes.resize(filled);
    o.size = filled;
    return o;
}

Outcome readInto(const std::string& path, char* buffer, std::size_t capacity, Links links) {
    return readInto(path.c_str(), buffer, capacity, links);
}

Outcome readInto(const char* path, char* buffer, std::size_t capacity, Links links) {
    OpenFile file;
    Outcome o = openRead(path, links, file.handle);
    if (!o.ok())
        return o;
    // A read that returns less than asked for has met the end of a file that told its size, so a
    // file smaller than the buffer takes one read.
    const bool toldSize = o.size > 0;
    std::size_t total = 0;
    while (total < capacity) {
        const long long n = readSome(file.handle, buffer + total, capacity - total, o.error);
        if (n < 0) {
            o.status = Status::Unreadable;
            return o;
        }
        if (n == 0)
            break;
        const bool shortRead = static_cast<std::size_t>(n) < capacity - total;
        total += static_cast<std::size_t>(n);
        if (toldSize && shortRead && total >= o.size)
            break;
    }
    o.size = total;
    return o;
}

Kind kindOf(const std::string& path) {
#ifdef _WIN32
    const DWORD a = GetFileAttributesW(wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return Kind::Missing;
    if (a & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return Kind::Other;
    return Kind::Regular;
#else
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return Kind::Missing;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
#endif
}

std::string describe(const Outcome& outcome, std::size_t maxBytes) {
    switch (outcome.status) {
    case Status::Read:
        return "read";
    case Status::Missing:
        return "no such file";
    case Status::Link:
        return "a symbolic link, which is not followed";
    case Status::NotRegular:
        return std::string(outcome.what) + ", not a regular file";
    case Status::TooLarge:
        return maxBytes > 0 ? "larger than " + std::to_string(maxBytes) + " bytes" : "too large";
    case Status::Unreadable:
        break;
    }
#ifdef _WIN32
    return "cannot be read (error " + std::to_string(outcome.error) + ")";
#else
    return std::strerror(outcome.error);
#endif
}

Replaced replace(const std::string& path, const char* bytes, std::size_t size) {
    Replaced r;
    switch (kindOf(path)) {
    case Kind::Link:
        r.error = path + " is a symbolic link: not written through";
        return r;
    case Kind::Other:
        r.error = path + " is not a regular file";
        return r;
    case Kind::Missing:
    case Kind::Regular:
        break;
    }
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const std::string temp = path + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++) + ".new";
    HANDLE h = CreateFileW(wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        r.error = "cannot create " + temp + " (error " + std::to_string(GetLastError()) + ")";
        return r;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 20));
        ok = WriteFile(h, bytes + done, want, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(h);
    const DWORD e = ok ? 0 : GetLastError();
    CloseHandle(h);
    if (!ok || !MoveFileExW(wide(temp).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        r.error = "cannot write " + path + " (error " + std::to_string(ok ? GetLastError() : e) + ")";
        DeleteFileW(wide(temp).c_str());
        return r;
    }
#else
    const std::string temp = path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".new";
    int fd = -1;
    do
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        r.error = "cannot create " + temp + ": " + std::strerror(errno);
        return r;
    }
    std::size_t done = 0;
    int e = 0;
    while (e == 0 && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            e = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<std::size_t>(n);
    }
    if (e == 0 && ::fsync(fd) != 0)
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    if (e == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        e = errno;
    if (e != 0) {
        ::unlink(temp.c_str());
        r.error = "cannot write " + path + ": " + std::strerror(e);
        return r;
    }
    // The rename itself reaches the disk with its folder.
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    r.ok = true;
    return r;
}

} // namespace regularfile
