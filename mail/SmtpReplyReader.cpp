/*
 * Cuts the arriving bytes at LF into lines and judges each one. feed gathers a line in partial_
 * across calls and hands it to takeLine, whose answer becomes the state that decides whether the
 * loop goes on. Once that state leaves Incomplete, feed takes nothing more until reset.
 */
#include "mail/SmtpReplyReader.h"

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

void SmtpReplyReader::reset() {
    partial_.clear();
    bytes_ = 0;
    lines_.clear();
    code_ = 0;
    status_ = Status::Incomplete;
}

SmtpReplyReader::Status SmtpReplyReader::feed(QByteArrayView bytes) {
    qsizetype pos = 0;
    while (status_ == Status::Incomplete && pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        bytes_ += end - pos;
        // Each byte taken counts once, line ends included: 65536 bytes pass, one more is
        // malformed, even inside an unfinished line.
        if (bytes_ > kMaxBytes) {
            status_ = Status::Malformed;
            break;
        }
        if (lf < 0) {
            partial_.append(bytes.sliced(pos));
            break;
        }
        partial_.append(bytes.sliced(pos, lf - pos));
        pos = end;
        // A line ends at LF; the CR before it is expected but a server that sends LF alone is
        // still understood.
        if (partial_.endsWith('\r'))
            partial_.chop(1);
        status_ = takeLine(partial_);
        partial_.clear();
    }
    return status_;
}

SmtpReplyReader::Status SmtpReplyReader::takeLine(QByteArrayView line) {
    if (lines_.size() >= kMaxLines)
        return Status::Malformed;
    // Copied because the view points into partial_, which feed clears next; a line with a bad code
    // is kept too.
    lines_.append(line.toByteArray());
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return Status::Malformed;
    if (line.size() > 3 && line[3] == '-')
        return Status::Incomplete; // a continuation line
    if (line.size() > 3 && line[3] != ' ')
        return Status::Malformed;
    code_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    return Status::Complete;
}
