#pragma once

#include <QString>

class Clock;

// The plain log of deliveries, mail.log beside the outbox: one line per attempt and per change of a
// delivery's fate, each starting with the local time. At 1 MB the file becomes mail.log.1
// (replacing the one before) and a new one starts. Passwords never reach it. A line that cannot be
// written (a full disk) stops the log, with one line on stderr, until resume(): a disk that is full
// is not filled further by lines about it. The log is never written through a link.
class DeliveryLog final {
public:
    static constexpr qint64 kRotateAt = 1024 * 1024;

    DeliveryLog(QString path, const Clock& clock);

    // False when the line could not be written, or the log is stopped.
    bool write(const QString& line);
    // The program's files can be written again: the log goes on.
    void resume() { stopped_ = false; }
    bool stopped() const { return stopped_; }

    const QString& path() const { return path_; }

private:
    bool stop(const QString& why);

    QString path_;
    const Clock& clock_;
    bool stopped_ = false;
};
