#include "tools/FeedInput.h"

#include <cerrno>
#include <cstdio>

#ifdef __linux__
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#endif

namespace feed {

FeedInput::FeedInput() {
#ifdef __linux__
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) == 0)
        signalFd_ = signalfd(-1, &stopSignals, SFD_CLOEXEC);
#endif
}

FeedInput::~FeedInput() {
#ifdef __linux__
    if (signalFd_ >= 0)
        ::close(signalFd_);
#endif
}

bool FeedInput::signalArrived(int timeoutMs) {
#ifdef __linux__
    if (signalFd_ < 0)
        return false;
    pollfd signal{signalFd_, POLLIN, 0};
    if (::poll(&signal, 1, timeoutMs) == 1 && (signal.revents & POLLIN)) {
        stopped_ = true;
        return true;
    }
#else
    (void)timeoutMs;
#endif
    return false;
}

bool FeedInput::fill() {
    char chunk[16 * 1024];
#ifdef __linux__
    while (true) {
        pollfd fds[2] = {{0, POLLIN, 0}, {signalFd_, POLLIN, 0}};
        const int ready = ::poll(fds, signalFd_ >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            stopped_ = true;
            return false;
        }
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<qsizetype>(n));
        return true;
    }
#else
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
    if (n == 0)
        return false;
    buffer_.append(chunk, static_cast<qsizetype>(n));
    return true;
#endif
}

std::optional<QByteArray> FeedInput::nextLine() {
    while (true) {
        if (stopped_ || signalArrived(0))
            return std::nullopt;
        const qsizetype end = buffer_.indexOf('\n');
        if (end >= 0) {
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (skippingRest_) {
                skippingRest_ = false;
                continue;
            }
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        if (buffer_.size() >= kLongestLine) {
            QByteArray line = buffer_.left(kLongestLine);
            buffer_.clear();
            if (skippingRest_)
                continue;
            skippingRest_ = true;
            return line;
        }
        if (atEnd_) {
            if (buffer_.isEmpty() || skippingRest_)
                return std::nullopt;
            QByteArray line = std::move(buffer_);
            buffer_.clear();
            return line;
        }
        if (!fill())
            atEnd_ = true;
    }
}

} // namespace feed
