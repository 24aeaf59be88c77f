#include "text/AtomicSaver.h"

#include "text/Cp932.h"

#include <QSaveFile>

namespace atomicsaver {

SaveResult saveCp932Text(const QString& path, const QString& text) {
    SaveResult result;
    for (const QChar ch : text) {
        if (!cp932::canEncode(ch.unicode())) {
            result.hasUnencodable = true;
            result.unencodable = ch;
            result.error = QStringLiteral("code page 932 cannot hold U+%1")
                               .arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                               .toUpper();
            return result;
        }
    }
    return saveBytes(path, cp932::encode(text).bytes);
}

SaveResult saveBytes(const QString& path, const QByteArray& bytes) {
    SaveResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    // QSaveFile keeps small writes in its buffer and, in the Qt of Debian 12, commits even when its
    // own last write failed: flush and check before committing, so a full disk never replaces the
    // old file with a short one.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace atomicsaver
