#pragma once

// The feed's standard input, a line at a time, until it ends or SIGINT or SIGTERM asks the feed to
// stop. The signals are taken as events (a signalfd on Linux), not by a handler, so a page that is
// being written is always finished before the feed stops.

#include <QByteArray>

#include <optional>

namespace feed {

class FeedInput final {
public:
    FeedInput();
    ~FeedInput();
    FeedInput(const FeedInput&) = delete;
    FeedInput& operator=(const FeedInput&) = delete;

    // The next line without its line end; nothing at the end of the input or once a stop signal has
    // arrived. A line longer than kLongestLine is cut there and the rest of it passed over.
    std::optional<QByteArray> nextLine();

    // True when a signal, not the end of the input, stopped the feed.
    bool stoppedBySignal() const { return stopped_; }

    static constexpr qsizetype kLongestLine = 64 * 1024;

private:
    bool signalArrived(int timeoutMs);
    bool fill(); // reads more input; false at its end

    QByteArray buffer_;
    bool atEnd_ = false;
    bool stopped_ = false;
    bool skippingRest_ = false;
    int signalFd_ = -1;
};

} // namespace feed
