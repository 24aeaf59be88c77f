/*
 * Appends time-stamped lines to the log file, moving a full one aside first. A failure goes
 * through stop(), which gives one warning and sets a flag; write() then returns false at once
 * until resume() clears it.
 */
#include "outbox/DeliveryLog.h"

#include "platform/Clock.h"
#include "platform/DataFile.h"
#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DeliveryLog::DeliveryLog(QString path, const Clock& clock) : path_(std::move(path)), clock_(clock) {
}

bool DeliveryLog::stop(const QString& why) {
    stopped_ = true;
    qCWarning(lcMail).noquote() << path_ + QStringLiteral(": ") + why +
                                       QStringLiteral(": the mail log is not written until the program's files can be written again");
    return false;
}

bool DeliveryLog::write(const QString& line) {
    if (stopped_)
        return false;
    const regularfile::Kind kind = kindOfPath(path_);
    if (kind == regularfile::Kind::Link || kind == regularfile::Kind::Other)
        return stop(QStringLiteral("not a regular file"));
    if (kind == regularfile::Kind::Regular && QFileInfo(path_).size() >= kRotateAt) {
        const QString old = path_ + QStringLiteral(".1");
        // QFile::rename does not replace an existing file, so the earlier one has to go first.
        QFile::remove(old);
        QFile::rename(path_, old);
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return stop(file.errorString());
    QString text = line;
    // A line break within the text would split one entry over two lines, the second without a
    // time.
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    const QByteArray bytes = (clock_.now().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8();
    // QFile buffers what it writes, so a full disk may show only at the flush.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return stop(file.errorString());
    return true;
}
