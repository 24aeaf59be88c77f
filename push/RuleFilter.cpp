#include "push/ForwardRule.h"

#include "channels/Channels.h"
#include "mail/MailRequest.h"
#include "push/UrlSecret.h"
#include "store/MessageRecord.h"
#include "text/Cp932.h"

#include <algorithm>

bool RuleFilter::matches(const MessageRecord& m) const {
    if (!call.isEmpty() && (call.size() != 1 || m.CallType != call.front().unicode()))
        return false;
    // As a favourite channel's keyword: blanks around it dropped, the card's form of the wave dash,
    // compared exactly in the whole 101-character text.
    if (!keyword.isEmpty() &&
        !Channels::KeywordMatches(m.Text, cp932::readBackForm(Channels::trimKeyword(keyword))))
        return false;
    return !mailRequestsOnly || mailrequest::mailRequestOf(m.Text).has_value();
}

QString WebhookTarget::header(const QString& name) const {
    const auto it = std::find_if(headers.begin(), headers.end(),
                                 [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    return it == headers.end() ? QString() : it->second;
}

bool WebhookTarget::jsonBody() const {
    // application/json and the +json types (application/problem+json, ...).
    const QString type = header(QStringLiteral("Content-Type")).section(u';', 0, 0).trimmed().toLower();
    return type == u"application/json" || (type.startsWith(u"application/") && type.endsWith(u"+json"));
}

bool WebhookTarget::secretInUrl() const {
    return urlsecret::uses(url);
}
