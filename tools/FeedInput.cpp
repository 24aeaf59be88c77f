#include "tools/FeedInput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace feed {

namespace {

#ifdef __linux__
// What the handler may touch: a lock-free flag and the write end of a pipe whose read end the wait
// for input watches, so a stop that comes while the feed waits ends the wait at once, and one that
// comes just before the wait is not missed (its byte is already in the pipe).
std::atomic<bool> stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<int> wakeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
int wakeReadEnd = -1;
struct sigaction formerInt, formerTerm;

extern "C" void onStopSignal(int) {
    const int savedErrno = errno;
    stopSignalled.store(true, std::memory_order_relaxed);
    const int fd = wakeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up: nothing is lost when this write does not go.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
#endif

// Where a line cut at `length` bytes ends: before the last character when the cut falls inside it
// (the input is UTF-8), so that no half of a character is handed out to be read as another one.
// Bytes that are no UTF-8 are cut where they are.
std::size_t afterLastWholeCharacter(const char* bytes, std::size_t length) {
    std::size_t lead = length;
    while (lead > 0 && length - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return length;
    --lead; // the byte before the continuation bytes at the end: the last character's first
    const unsigned char first = static_cast<unsigned char>(bytes[lead]);
    const std::size_t needs = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length - lead < needs ? lead : length;
}

} // namespace

FeedInput::FeedInput(int fd) : fd_(fd), buffer_(kLongestLine + kBlock) {
#ifdef __linux__
    stopSignalled.store(false);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeReadEnd = wake[0];
        wakeWriteEnd.store(wake[1]);
    }
    // SA_RESTART: a signal during a page's system calls lets them go on, so the page is finished;
    // the stop is taken before the next line. Both signals are held off while the handler runs.
    struct sigaction stop{};
    stop.sa_handler = onStopSignal;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaddset(&stop.sa_mask, SIGINT);
    sigaddset(&stop.sa_mask, SIGTERM);
    sigaction(SIGINT, &stop, &formerInt);
    sigaction(SIGTERM, &stop, &formerTerm);
#endif
}

FeedInput::~FeedInput() {
#ifdef __linux__
    sigaction(SIGINT, &formerInt, nullptr);
    sigaction(SIGTERM, &formerTerm, nullptr);
    const int writeEnd = wakeWriteEnd.exchange(-1);
    if (writeEnd >= 0)
        ::close(writeEnd);
    if (wakeReadEnd >= 0)
        ::close(wakeReadEnd);
    wakeReadEnd = -1;
#endif
}

bool FeedInput::stopAsked() {
#ifdef __linux__
    if (stopSignalled.load(std::memory_order_relaxed))
        stopped_ = true;
#endif
    return stopped_;
}

bool FeedInput::fill() {
    // What is left is the start of a line: it moves to the front, and the block goes after it.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    char* const into = buffer_.data() + end_;
#ifdef __linux__
    while (true) {
        if (stopAsked())
            return false;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeReadEnd, POLLIN, 0}};
        const int ready = ::poll(fds, wakeReadEnd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (stopAsked())
            return false;
        const ssize_t n = ::read(fd_, into, kBlock);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        end_ += static_cast<std::size_t>(n);
        return true;
    }
#else
    const std::size_t n = fd_ == 0 ? std::fread(into, 1, kBlock, stdin) : 0;
    if (n == 0)
        return false;
    end_ += n;
    return true;
#endif
}

std::optional<QByteArrayView> FeedInput::nextLine() {
    // The stop is looked at before each line, with no system call: a flag the handler sets.
    while (!stopAsked()) {
        const char* const data = buffer_.data();
        const std::size_t waiting = end_ - begin_;
        if (const void* found = std::memchr(data + begin_, '\n', waiting)) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            QByteArrayView line(data + begin_, static_cast<qsizetype>(end - begin_));
            begin_ = end + 1;
            if (skippingRest_) {
                skippingRest_ = false;
                continue;
            }
            if (line.endsWith('\r'))
                line.chop(1);
            // The whole of a line longer than the longest may be in the buffer: it is cut all the same.
            if (line.size() > static_cast<qsizetype>(kLongestLine))
                line.truncate(static_cast<qsizetype>(afterLastWholeCharacter(line.data(), kLongestLine)));
            return line;
        }
        if (waiting >= kLongestLine) {
            // A line this long is cut, and what the buffer holds of it beyond the cut is passed over.
            const QByteArrayView line(data + begin_,
                                      static_cast<qsizetype>(afterLastWholeCharacter(data + begin_, kLongestLine)));
            begin_ = end_;
            if (skippingRest_)
                continue;
            skippingRest_ = true;
            return line;
        }
        if (atEnd_) {
            if (waiting == 0 || skippingRest_)
                return std::nullopt;
            const QByteArrayView line(data + begin_, static_cast<qsizetype>(waiting));
            begin_ = end_;
            return line;
        }
        if (!fill())
            atEnd_ = true;
    }
    return std::nullopt;
}

} // namespace feed
