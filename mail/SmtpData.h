#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The mail as the outbox keeps it and as the SMTP session sends it. The outbox holds the message:
// 7-bit text, every line ended by CR LF; the session makes the DATA of it (a second "." before every
// line that begins with one, then the closing "." line), so nothing a message holds can end the DATA
// early or reach the server as a command.
namespace smtpdata {

// The longest line SMTP carries, without its CR LF (RFC 5321 4.5.3.1.6).
inline constexpr qsizetype kMaxLineBytes = 998;
// The longest mailbox (RFC 5321 4.5.3.1.3: a path of 256 octets, its angle brackets included).
inline constexpr qsizetype kMaxMailboxLength = 254;

// Whether `message` can be sent as it is: 7-bit bytes, no NUL, CR only before LF and LF only after
// CR, no line longer than kMaxLineBytes, and the last line ended. False with the reason otherwise.
bool isSendable(QByteArrayView message, QString* why = nullptr);

// The DATA of a message: every line that begins with "." gets a second one (RFC 5321 4.5.2), and
// the closing "." line follows.
QByteArray dataOf(QByteArrayView message);

// The message a DATA block carries (the closing "." line gone, every doubled "." single again), for
// outbox files written with the DATA in them; false when the bytes are not one whole DATA block
// (no closing line, or a lone "." before it).
bool messageOfData(QByteArrayView data, QByteArray* message);

// Whether `address` is one RFC 5321 mailbox, local-part "@" domain, that a command line can carry:
// a dot-string local part of at most 64 characters, a domain of dot-separated letters, digits and
// hyphens (or an address literal in brackets), at most kMaxMailboxLength characters in all; no
// blank, no "<" or ">", no control byte, nothing beyond ASCII.
bool isMailbox(QStringView address);

} // namespace smtpdata
