#include "mail/MailComposer.h"

#include "mail/MailText.h"
#include "platform/Clock.h"
#include "text/Iso2022Jp.h"

#include <QDir>
#include <QUuid>

namespace {

// The most characters of one signature line on one line of the mail.
constexpr qsizetype kSignatureLineChars = 400;

// Unique: a random UUID, at the sender's domain (or a name that is no one's, for an address without one).
QString messageId(const QString& sender) {
    const qsizetype at = sender.lastIndexOf(u'@');
    QString domain = at < 0 ? QString() : sender.mid(at + 1).trimmed();
    if (domain.isEmpty() || domain.contains(u'>') || domain.contains(u' '))
        domain = QStringLiteral("vorlix.invalid");
    return u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + domain + u'>';
}

} // namespace

MailComposer::MailComposer(MailSettings settings, const Clock& clock, QString folder)
    : settings_(settings), clock_(clock), folder_(std::move(folder)) {
}

QString MailComposer::ComposeMailText(const QString& recipient, const QString& mailBody,
                                      const CardMessageKey& page) const {
    using mailtext::kCrLf;
    // A header value stays on its line.
    const QString from = mailtext::withoutLineEnds(settings_.MailAddress);
    QString text = u"To: " + mailtext::withoutLineEnds(recipient) + kCrLf + u"From: " + from + kCrLf +
                   u"Subject: " + kCrLf + u"X-Sender: <Vorlix Ver2.0> " + kCrLf +
                   u"X-Mailer: <Vorlix Ver2.0> " + kCrLf + u"Date: " + mailtext::mailDate(clock_.now()) +
                   kCrLf + u"Reply-To: " + from + kCrLf;
    // After the designed lines: what readers that do not look for escape sequences need to show
    // the Japanese text, and an id of the mail's own.
    text += u"MIME-Version: 1.0" + kCrLf + u"Content-Type: text/plain; charset=ISO-2022-JP" + kCrLf +
            u"Content-Transfer-Encoding: 7bit" + kCrLf + u"Message-ID: " + messageId(from) + kCrLf;
    if (page.isValid())
        text += kPageHeader + u": " + page.text() + kCrLf;
    text += kCrLf + mailtext::mailBodyText(mailBody);
    if (settings_.Signature != 0) {
        const QString path = folder_.isEmpty() ? mailtext::kSignatureFileName
                                               : QDir(folder_).filePath(mailtext::kSignatureFileName);
        text += kCrLf;
        text += kCrLf;
        for (const QString& line : mailtext::readSignature(path, &signatureNote_)) {
            // A long line goes out as several: SMTP carries at most 998 bytes a line, and a
            // character takes at most two bytes and its escape sequences a few more.
            for (qsizetype at = 0; at == 0 || at < line.size(); at += kSignatureLineChars) {
                text += line.mid(at, kSignatureLineChars);
                text += kCrLf;
            }
        }
    }
    // The message ends with the end of its last line; the session adds the closing "." line, and a
    // second "." before every line that begins with one (a signature line may).
    text += kCrLf;
    return text;
}

QByteArray MailComposer::MailBuffer(const QString& recipient, const QString& mailBody,
                                    const CardMessageKey& page) const {
    return iso2022jp::EncodeMailText(ComposeMailText(recipient, mailBody, page));
}
