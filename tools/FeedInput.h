#pragma once

// The feed's standard input, a line at a time, until it ends or SIGINT or SIGTERM asks the feed to
// stop. The signals are caught by a handler that only notes the stop (and wakes a wait for input):
// the feed looks at that note before each line, so a page that is being written is always finished
// and the feed stops before the next one, even within a burst of lines already read.

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace feed {

class FeedInput final {
public:
    // Reads the descriptor `fd` (standard input unless a test gives another). The stop signals' handler
    // belongs to the process, so there is one FeedInput at a time; the signals' former handling is
    // back once it is gone.
    explicit FeedInput(int fd = 0);
    ~FeedInput();
    FeedInput(const FeedInput&) = delete;
    FeedInput& operator=(const FeedInput&) = delete;

    // The next line without its line end, valid until the next call; nothing at the end of the input
    // or once a stop signal has arrived. A line longer than kLongestLine is cut there, before a
    // character the cut falls inside, and the rest of it passed over.
    std::optional<QByteArrayView> nextLine();

    // True when a signal, not the end of the input, stopped the feed.
    bool stoppedBySignal() const { return stopped_; }

    static constexpr std::size_t kLongestLine = 64 * 1024;
    // The input is read in blocks of this size.
    static constexpr std::size_t kBlock = 16 * 1024;

private:
    bool stopAsked();
    bool fill(); // reads more input; false at its end

    int fd_;
    // The bytes read and not yet handed out lie in [begin_, end_) of buffer_.
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool atEnd_ = false;
    bool stopped_ = false;
    bool skippingRest_ = false;
};

} // namespace feed
