// The mail-request rule and the mail composition: the bytes sent after DATA are 7-bit, every line
// ends in CR LF, and no lone "." line comes before the one that ends the data.

#include "FakeClock.h"
#include "FuzzCheck.h"
#include "mail/MailComposer.h"
#include "mail/MailRequest.h"
#include "mail/MailText.h"
#include "mail/SmtpData.h"
#include "text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    // Four pieces, split where the first bytes say: the page's 100 text bytes, the recipient that
    // address.dat gave, the user's address from the settings, and signature.dat.
    const std::size_t rest = size - 3;
    const std::size_t a = 3 + data[0] % (rest + 1);
    const std::size_t b = a + data[1] % (size - a + 1);
    const std::size_t c = b + data[2] % (size - b + 1);
    const auto piece = [&](std::size_t from, std::size_t to) {
        return QByteArrayView(reinterpret_cast<const char*>(data + from), static_cast<qsizetype>(to - from));
    };
    QString page = cp932::decode(piece(3, a).first(std::min<qsizetype>(100, static_cast<qsizetype>(a - 3))));
    page = page.left(page.indexOf(QChar(u'\0')) < 0 ? page.size() : page.indexOf(QChar(u'\0')));
    page += QString(101 - page.size(), u' '); // the record's text field
    const QString recipient = cp932::decode(piece(a, b));
    const QString mailAddress = cp932::decode(piece(b, c));

    const QString kind = mailrequest::ClassifyMessage(page);
    const std::optional<mailrequest::MailRequest> request = mailrequest::mailRequestOf(page);
    FUZZ_CHECK(kind == u"Mail" || kind == u"Help" || kind == u"Normal");
    FUZZ_CHECK(request.has_value() == (kind == u"Mail"));
    if (request) {
        FUZZ_CHECK(page.startsWith(u'&' + request->alias + u'&'));
        FUZZ_CHECK(page.endsWith(request->MailBody));
    }

    static const QTemporaryDir temp;
    {
        QFile signature(QDir(temp.path()).filePath(mailtext::kSignatureFileName));
        FUZZ_CHECK(signature.open(QIODevice::WriteOnly | QIODevice::Truncate));
        signature.write(piece(c, size).data(), static_cast<qint64>(size - c));
    }
    const QString server = QStringLiteral("localhost");
    const qint16 withSignature = data[2] & 1;
    const FakeClock clock;
    const MailComposer composer(MailSettings{server, mailAddress, withSignature}, clock, temp.path());
    const QByteArray message = composer.MailBuffer(recipient, request ? request->MailBody : page);
    // The outbox keeps the message: 7-bit CR LF text within SMTP's line limit, whatever the page,
    // the address book and the signature hold.
    FUZZ_CHECK(smtpdata::isSendable(message));
    // The DATA made of it ends once, at its end.
    const QByteArray mail = smtpdata::dataOf(message);
    FUZZ_CHECK(mail.endsWith("\r\n.\r\n"));
    FUZZ_CHECK(mail.indexOf("\r\n.\r\n") == mail.size() - 5);
    QByteArray back;
    FUZZ_CHECK(smtpdata::messageOfData(mail, &back) && back == message);
    return 0;
}
