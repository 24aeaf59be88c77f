#include "mail/MailRequest.h"

namespace mailrequest {
namespace {

// The position of the "&" that closes the alias, when the text starts with "&".
qsizetype aliasEnd(const QString& text) {
    if (!text.startsWith(u'&'))
        return -1;
    return text.indexOf(u'&', 1);
}

} // namespace

QString ClassifyMessage(const QString& text) {
    const qsizetype end = aliasEnd(text);
    if (end < 0)
        return QStringLiteral("Normal");
    return QStringView(text).sliced(1, end - 1) == u"0" ? QStringLiteral("Help") : QStringLiteral("Mail");
}

std::optional<MailRequest> mailRequestOf(const QString& text) {
    if (ClassifyMessage(text) != u"Mail")
        return std::nullopt;
    const qsizetype end = aliasEnd(text);
    return MailRequest{text.sliced(1, end - 1), text.sliced(end + 1)};
}

} // namespace mailrequest
