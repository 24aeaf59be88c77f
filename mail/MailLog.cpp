/*
 * Appends one line per call and opens the file anew each time, so nothing stays open between
 * writes.
 */
#include "mail/MailLog.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

MailLog::MailLog(QString path, const Clock& clock) : path_(std::move(path)), clock_(clock) {
}

bool MailLog::write(const QString& line) {
    if (QFileInfo(path_).size() >= kRotateAt) {
        const QString old = path_ + QStringLiteral(".1");
        // QFile::rename does not overwrite an existing file, so the older one has to go first.
        QFile::remove(old);
        QFile::rename(path_, old);
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString text = line;
    // Line ends become blanks, so one call stays one line.
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    const QByteArray bytes = (clock_.now().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}
