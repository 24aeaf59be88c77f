/*
 * Both kinds of save end in a single FileSaver::save call: text is checked and encoded first, then
 * follows the same path as ready-made bytes.
 */
#include "text/AtomicSaver.h"

#include "platform/FileSaver.h"
#include "text/Cp932.h"

namespace atomicsaver {

SaveResult saveCp932Text(const QString& path, const QString& text) {
    return saveCp932Text(FileSaver::system(), path, text);
}

SaveResult saveCp932Text(FileSaver& saver, const QString& path, const QString& text) {
    SaveResult result;
    // The whole text is checked before encoding, since only the encoded bytes go on to saveBytes
    // and encode's complete flag is dropped.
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
    return saveBytes(saver, path, cp932::encode(text).bytes);
}

SaveResult saveBytes(const QString& path, const QByteArray& bytes) {
    return saveBytes(FileSaver::system(), path, bytes);
}

SaveResult saveBytes(FileSaver& saver, const QString& path, const QByteArray& bytes) {
    SaveResult result;
    const FileSaver::Result r = saver.save(path, bytes);
    // hasUnencodable stays false here, which lets a caller tell a failed write from refused text.
    result.ok = r.ok;
    result.error = r.error;
    return result;
}

} // namespace atomicsaver
