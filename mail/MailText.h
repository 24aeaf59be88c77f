#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

class UnreadableFileNote;

// The forwarded mail as it is sent after DATA: header lines, an empty line, the page's text in
// full-width form, an optional signature from signature.dat and the closing "." line, every line
// ended by CR LF; it is sent in ISO-2022-JP (text/Iso2022Jp.h).
namespace mailtext {

inline constexpr QStringView kCrLf = u"\r\n";
inline const QString kSignatureFileName = QStringLiteral("signature.dat");

// The text with every CR and LF left out, so that a value from a setting or from address.dat stays
// on its header or command line.
QString withoutLineEnds(QString text);

// Every lone CR and every lone LF becomes CR LF; CR LF stays.
QString lineEndsAsCrLf(QStringView text);

// Every line that is a single "." with a line end (CR LF) before and after it reads "..".
QString DoubleLoneDots(QString text);

// The body as sent: line ends as CR LF, lone dots doubled, then the full-width form.
QString mailBodyText(QStringView mailBody);

// The Date header's value as mail readers expect it (RFC 5322): English weekday and month names
// whatever the locale, the comma, and the zone of the time given: "Sun, 20 Dec 2026 10:46:39 +0900".
QString mailDate(const QDateTime& when);

// The most of signature.dat that is read.
inline constexpr qint64 kMaxSignatureBytes = 4 * 1024 * 1024;

// The lines of signature.dat (code page 932; CR LF, a lone CR and a lone LF each end a line).
// A missing or unreadable file is an empty signature: no lines. A file that is there and not read
// (a link, a FIFO, too large) is named on stderr through `note`.
QStringList readSignature(const QString& path, UnreadableFileNote* note = nullptr);

} // namespace mailtext
