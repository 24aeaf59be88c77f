#pragma once

#include <QString>

class Clock;

// The plain log of mail forwarding, mail.log beside the outbox: one line per attempt and per
// change of a mail's fate, each starting with the local time. At 1 MB the file becomes mail.log.1
// (replacing the one before) and a new one starts. Passwords never reach it.
class MailLog final {
public:
    static constexpr qint64 kRotateAt = 1024 * 1024;

    MailLog(QString path, const Clock& clock);

    // False when the line could not be written.
    bool write(const QString& line);

    const QString& path() const { return path_; }

private:
    QString path_;
    const Clock& clock_;
};
