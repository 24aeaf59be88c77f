#pragma once

#include <QString>

#include <optional>

// Pages that ask to be forwarded: "&", an alias, "&", the text. The alias "0" asks for help and is
// not forwarded.
namespace mailrequest {

// "Mail", "Help" or "Normal".
QString ClassifyMessage(const QString& text);

struct MailRequest {
    QString alias;
    QString MailBody; // everything after the second "&", trailing blanks included
};

// The request in a "Mail" text; nothing for the other kinds.
std::optional<MailRequest> mailRequestOf(const QString& text);

} // namespace mailrequest
