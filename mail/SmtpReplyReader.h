#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Collects one SMTP reply from what arrives, in pieces split anywhere, until its final line: a
// reply line is three digits, then a hyphen on every line but the last, which has a blank or
// nothing after the code, each line ended by CR LF. The reply is judged by the code of its final
// line. Memory stays bounded: a reply of more than 100 lines or 64 KB, or a line that is not a
// reply line, is malformed.
class SmtpReplyReader final {
public:
    enum class Status { Incomplete, Complete, Malformed };

    static constexpr int kMaxLines = 100;
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    // Takes the next bytes. Once the reply is complete or malformed, the rest is left unread: bytes
    // after a final line came before the next command was sent and answer nothing.
    Status feed(QByteArrayView bytes);

    Status status() const { return status_; }
    int code() const { return code_; } // the final line's code once complete
    // The reply's lines so far, without their line ends.
    const QList<QByteArray>& lines() const { return lines_; }

    void reset();

private:
    Status takeLine(QByteArrayView line);

    QByteArray partial_; // the line being collected, without its line end
    qsizetype bytes_ = 0;
    QList<QByteArray> lines_;
    int code_ = 0;
    Status status_ = Status::Incomplete;
};
