/*
 * Makes the key of a card message and turns it into a line of text and back. A key comes from a
 * whole record or from a bare text, and both ways share one hash. What text() joins with blanks
 * fromText() takes apart; a malformed line gives an empty key, which isValid() rejects.
 */
#include "outbox/CardMessageKey.h"

#include "store/MessageRecord.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

QString textHash(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

CardMessageKey CardMessageKey::of(const MessageRecord& m) {
    const QString time = QStringLiteral("%1-%2-%3 %4:%5")
                             .arg(m.fullYear(), 4, 10, QLatin1Char('0'))
                             .arg(m.Month, 2, 10, QLatin1Char('0'))
                             .arg(m.Day, 2, 10, QLatin1Char('0'))
                             .arg(m.Hour, 2, 10, QLatin1Char('0'))
                             .arg(m.Minute, 2, 10, QLatin1Char('0'));
    return {m.MessageNumber, time, textHash(m.Text)};
}

CardMessageKey CardMessageKey::ofText(const QString& text) {
    // The placeholder time has the 16 characters of a real one, so fromText() accepts this key
    // too.
    return {0, QStringLiteral("0000-00-00 00:00"), textHash(text)};
}

QString CardMessageKey::text() const {
    return QString::number(number) + u' ' + time + u' ' + hash;
}

CardMessageKey CardMessageKey::fromText(const QString& text) {
    const QStringList parts = text.split(u' ');
    bool ok = false;
    CardMessageKey key;
    // The time holds a blank itself, so "7 2024-03-05 09:04 hash" splits into four parts.
    if (parts.size() != 4)
        return {};
    key.number = parts[0].toInt(&ok);
    key.time = parts[1] + u' ' + parts[2];
    key.hash = parts[3];
    if (!ok || key.time.size() != 16 || key.hash.size() != 16)
        return {};
    return key;
}
