// An outbox file read back: what is accepted is one mail whose DATA cannot end early, with an
// envelope of one mailbox each, and it reads the same once written again.

#include "FuzzCheck.h"
#include "mail/OutboxMail.h"
#include "mail/SmtpData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<OutboxMail> mail = OutboxMail::fromJson(bytes);
    if (!mail)
        return 0;
    FUZZ_CHECK(smtpdata::isSendable(mail->mailBytes));
    FUZZ_CHECK(OutboxMail::isSendableSender(mail->sender));
    FUZZ_CHECK(OutboxMail::isSendableRecipient(mail->recipient));
    for (const QChar c : QString(mail->sender + mail->recipient))
        FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'<' && c != u'>');
    // The DATA ends once, at its end: nothing the file holds reaches the server as a command.
    const QByteArray wire = smtpdata::dataOf(mail->mailBytes);
    FUZZ_CHECK(wire.endsWith(".\r\n"));
    FUZZ_CHECK(wire == ".\r\n" || wire.indexOf("\r\n.\r\n") == wire.size() - 5);
    FUZZ_CHECK(!wire.startsWith(".\r\n") || wire == ".\r\n");
    QByteArray back;
    FUZZ_CHECK(smtpdata::messageOfData(wire, &back) && back == mail->mailBytes);
    // Written again as the outbox writes it, it reads the same.
    const std::optional<OutboxMail> again = OutboxMail::fromJson(mail->toJson());
    FUZZ_CHECK(again && again->mailBytes == mail->mailBytes && again->recipient == mail->recipient &&
               again->sender == mail->sender && again->id == mail->id && again->message == mail->message);
    return 0;
}
