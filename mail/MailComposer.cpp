#include "mail/MailComposer.h"

#include "mail/MailText.h"
#include "platform/Clock.h"

#include <QDir>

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
    if (page.isValid())
        text += kPageHeader + u": " + page.text() + kCrLf;
    text += kCrLf + mailtext::mailBodyText(mailBody);
    if (settings_.Signature != 0) {
        const QString path = folder_.isEmpty() ? mailtext::kSignatureFileName
                                               : QDir(folder_).filePath(mailtext::kSignatureFileName);
        text += kCrLf;
        text += kCrLf;
        for (const QString& line : mailtext::readSignature(path)) {
            // The signature is sent as written, so a line that begins with "." gets a second one
            // (SMTP transparency): a lone "." would otherwise end the mail there and the lines after
            // it would reach the server as commands, and ".x" would arrive as "x".
            if (line.startsWith(u'.'))
                text += u'.';
            text += line;
            text += kCrLf;
        }
    }
    text += u"\r\n.\r\n";
    return text;
}

QByteArray MailComposer::MailBuffer(const QString& recipient, const QString& mailBody,
                                    const CardMessageKey& page) const {
    return mailtext::EncodeMailText(ComposeMailText(recipient, mailBody, page));
}
