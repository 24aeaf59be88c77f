/*
 * Turns SIGTERM, SIGINT and SIGHUP into the endRequested signal, emitted from the Qt event loop.
 * The handler writes the signal's number as one byte into a socket pair, a QSocketNotifier sees
 * the other end become readable, and the lambda reads the bytes and emits. The write end sits in a
 * global because a signal handler is given no object to work on.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler's end of the pipe: a signal handler may only write a byte, the window thread reads it.
int g_signalWriteEnd = -1;

void onSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    if (g_signalWriteEnd >= 0)
        [[maybe_unused]] const ssize_t n = ::write(g_signalWriteEnd, &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

struct TerminationSignals::Pipe {
    int ends[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    ~Pipe() {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        for (int s : kSignals)
            ::sigaction(s, &action, nullptr);
        g_signalWriteEnd = -1;
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent), pipe_(std::make_unique<Pipe>()) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe_->ends) != 0)
        return;
    g_signalWriteEnd = pipe_->ends[0];
    pipe_->notifier = std::make_unique<QSocketNotifier>(pipe_->ends[1], QSocketNotifier::Read);
    connect(pipe_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        int last = 0;
        // Reads until the non-blocking socket is empty, so several signals before one wakeup give
        // one request, with the last number.
        while (::read(pipe_->ends[1], &byte, 1) == 1)
            last = byte;
        if (last != 0)
            emit endRequested(last);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() = default;
