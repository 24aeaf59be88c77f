/*
 * Checks a mail message, converts it to and from the DATA block of SMTP, and checks the addresses
 * that go into command lines. isSendable() tests the message form; dataOf() doubles leading dots
 * and adds the closing line, and messageOfData() undoes both. isMailbox() splits an address at its
 * last "@" and gives the halves to dotSeparated() and isDomain(). The functions share no state,
 * and each works in passes from left to right.
 */
#include "mail/SmtpData.h"

namespace smtpdata {

bool isSendable(QByteArrayView message, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < message.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0xE9 could be negative and
        // slip past the 0x80 test.
        const auto b = static_cast<unsigned char>(message[i]);
        if (b == 0)
            return refuse(QStringLiteral("a NUL byte at %1").arg(i));
        if (b >= 0x80)
            return refuse(QStringLiteral("a byte beyond 7 bits at %1").arg(i));
        if (b == '\r') {
            if (i + 1 >= message.size() || message[i + 1] != '\n')
                return refuse(QStringLiteral("a CR without LF at %1").arg(i));
            // i stands on the CR, so the difference is the length without CR LF: 998 passes, 999
            // is refused.
            if (i - lineStart > kMaxLineBytes)
                return refuse(QStringLiteral("a line of %1 bytes").arg(i - lineStart));
            ++i;
            lineStart = i + 1;
        } else if (b == '\n') {
            return refuse(QStringLiteral("an LF without CR at %1").arg(i));
        }
    }
    // After a final CR LF lineStart equals the size. "A\r\nB" leaves 3 against 4 and is refused;
    // an empty message gives 0 and 0 and passes.
    if (lineStart != message.size())
        return refuse(QStringLiteral("the last line has no CR LF"));
    return true;
}

// "a\r\n.b\r\n" becomes "a\r\n..b\r\n.\r\n". An empty message gives the closing line alone, as
// lineStart begins true.
QByteArray dataOf(QByteArrayView message) {
    QByteArray data;
    data.reserve(message.size() + message.size() / 64 + 3);
    bool lineStart = true;
    for (const char c : message) {
        if (lineStart && c == '.')
            data += '.';
        data += c;
        lineStart = c == '\n';
    }
    // A message whose last line is not ended gets its line end before the closing line.
    if (!lineStart)
        data += "\r\n";
    data += ".\r\n";
    return data;
}

bool messageOfData(QByteArrayView data, QByteArray* message) {
    // Three bytes alone are the DATA of an empty message. Anything longer needs a CR LF before the
    // closing line, so "abc.\r\n" is refused.
    if (!data.endsWith(".\r\n") || (data.size() > 3 && !data.chopped(3).endsWith("\r\n")))
        return false;
    const QByteArrayView body = data.chopped(3);
    QByteArray out;
    out.reserve(body.size());
    bool lineStart = true;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (lineStart && c == '.') {
            // A doubled dot stands for one; a line of a single dot would have ended the DATA here.
            if (i + 1 < body.size() && body[i + 1] == '.') {
                // Both dots are consumed and the line start is over, so a third dot is copied as
                // ordinary text: "...x" gives "..x".
                out += '.';
                ++i;
                lineStart = false;
                continue;
            }
            // *message is left untouched on failure; it is assigned only after the whole body has
            // passed.
            return false;
        }
        out += c;
        lineStart = c == '\n';
    }
    *message = std::move(out);
    return true;
}

namespace {

bool isAtext(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(QChar(c));
}

// Dot-separated runs of characters that `ok` accepts, none of them empty.
template <typename Ok> bool dotSeparated(QStringView text, Ok ok) {
    if (text.isEmpty() || text.front() == u'.' || text.back() == u'.')
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.') {
            // i is at least 1 here, because a leading dot was refused above.
            if (text[i - 1] == u'.')
                return false;
        } else if (!ok(c)) {
            return false;
        }
    }
    return true;
}

bool isDomain(QStringView domain) {
    if (domain.size() >= 2 && domain.front() == u'[' && domain.back() == u']') {
        // An address literal: printable ASCII without blanks and brackets inside.
        const QStringView inside = domain.sliced(1, domain.size() - 2);
        if (inside.isEmpty())
            return false;
        for (const QChar c : inside)
            if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == u'[' || c == u']' || c == u'\\')
                return false;
        return true;
    }
    const auto ldh = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    };
    // Must come before the label loop: it rules out empty labels, on which front() and back()
    // would be invalid.
    if (!dotSeparated(domain, ldh))
        return false;
    // No label begins or ends with a hyphen.
    for (const QStringView label : domain.split(u'.'))
        if (label.front() == u'-' || label.back() == u'-' || label.size() > 63)
            return false;
    return true;
}

} // namespace

bool isMailbox(QStringView address) {
    if (address.isEmpty() || address.size() > kMaxMailboxLength)
        return false;
    const qsizetype at = address.lastIndexOf(u'@');
    // The index of "@" is also the length of the local part, so this demands 1 to 64 characters.
    // In "a@b@c" the local part is "a@b", which isAtext() refuses for its "@".
    if (at <= 0 || at > 64)
        return false;
    return dotSeparated(address.first(at), isAtext) && isDomain(address.sliced(at + 1));
}

} // namespace smtpdata
