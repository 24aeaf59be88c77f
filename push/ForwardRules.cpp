/*
 * Turns the JSON text of a rules file into ForwardRule values and back. load() screens the file
 * and gives its bytes to parse(), which takes the rules one by one through readRule(), where the
 * members are read by type and the finished rule goes to checkRule(). A failed check comes back as
 * a Fault and is turned into a line number by scanning the raw text. The first fault ends the
 * parse, and the rules before it are not handed out. serialize() puts the known members over the
 * raw objects kept from reading, and save() writes the result.
 */
#include "push/ForwardRules.h"

#include "push/UrlSecret.h"
#include "text/AtomicSaver.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QUrl>

#include <utility>

// readRule() compares "kind" with the same three words and targetObject() writes the ones from
// here, so a changed name must be changed in both places or saved rules are refused when read.
QString ForwardRule::kindName(Kind kind) {
    switch (kind) {
    case Kind::Mqtt:
        return QStringLiteral("mqtt");
    case Kind::Command:
        return QStringLiteral("command");
    case Kind::Webhook:
        break;
    }
    return QStringLiteral("webhook");
}

namespace forwardrules {

namespace {

// A fault found in a rule: the member it is in (to find its line) and what is wrong.
struct Fault {
    // Empty when the rule as a whole is at fault; the line reported is then the one where the rule
    // begins.
    QString member;
    // parse() puts the rule's number in front of this, and its name if one was read.
    QString reason;
};

int lineAt(const QByteArray& bytes, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    return static_cast<int>(QByteArrayView(bytes).first(offset).count('\n')) + 1;
}

// Where each element of the top-level "rules" array begins and ends in the text, found by a scan that
// follows strings and nesting: the parsed document no longer knows its lines.
QList<QPair<qsizetype, qsizetype>> ruleSpans(const QByteArray& bytes) {
    QList<QPair<qsizetype, qsizetype>> spans;
    // The number of brackets open around the current character: 1 inside the top object, 2
    // directly inside the rules array, 3 inside a rule. For {"rules":[{},5,{}]} the spans are 10
    // to 12, 13 to 14 and 15 to 17, each end lying one past the element.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype stringStart = 0;
    QByteArray lastTopKey;
    bool inRules = false;
    qsizetype elementStart = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // A backslash shields just the next character, so an escaped quote does not end the
            // string. Brackets and commas inside strings never reach the switch below and cannot
            // upset the depth.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                inString = false;
                // This also stores string values of the top object, but directly before an array's
                // '[' the last string at this depth is the array's own key.
                if (depth == 1)
                    lastTopKey = bytes.mid(stringStart + 1, i - stringStart - 1);
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            stringStart = i;
            if (inRules && depth == 2 && elementStart < 0)
                elementStart = i;
            break;
        case '{':
        case '[':
            // Only a '[' directly inside the top object can set the flag, so an array named
            // "rules" further down is not taken for the list.
            if (depth == 1 && c == '[')
                inRules = lastTopKey == "rules";
            else if (inRules && depth == 2 && elementStart < 0)
                elementStart = i;
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            // The depth has already dropped, so 2 means that this bracket closed an element of the
            // list and not something nested in it.
            if (inRules && depth == 2 && elementStart >= 0) {
                spans.append({elementStart, i + 1});
                elementStart = -1;
            }
            if (depth == 1)
                inRules = false;
            break;
        case ',':
            if (inRules && depth == 2 && elementStart >= 0) { // an element that is not an object
                spans.append({elementStart, i});
                elementStart = -1;
            }
            break;
        default:
            // A number or a word such as null begins at its first visible character; blanks and
            // line breaks between elements are passed over.
            if (inRules && depth == 2 && elementStart < 0 && c > ' ')
                elementStart = i;
        }
    }
    return spans;
}

// Looks for the quoted member name only within the rule's own span, so the same member in an
// earlier rule is not hit. A name that is not there, such as a required member left out, gives the
// line where the rule begins; a rule without a span gives the line of "rules".
int lineOfFault(const QByteArray& bytes, const QList<QPair<qsizetype, qsizetype>>& spans, qsizetype rule,
                const QString& member) {
    if (rule >= spans.size())
        return lineAt(bytes, bytes.indexOf("\"rules\""));
    const auto [begin, end] = spans.at(rule);
    if (!member.isEmpty()) {
        const qsizetype at = QByteArrayView(bytes).sliced(begin, end - begin).indexOf(QByteArray('"' + member.toUtf8() + '"'));
        if (at >= 0)
            return lineAt(bytes, begin + at);
    }
    return lineAt(bytes, begin);
}

bool isLoopback(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"::1")
        return true;
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.front() != u"127")
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

// Allows what HTTP allows in a header name: ASCII letters, digits and the signs listed. The bound
// 0x80 is needed because isLetterOrNumber() also accepts letters of other scripts. A blank or a
// colon fails.
bool isHeaderName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringView(u"!#$%&'*+-.^_`|~").contains(c))
            return false;
    return true;
}

bool hasControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A member that must be of one JSON type when it is there.
template <typename Read>
std::optional<Fault> member(const QJsonObject& o, const QString& key, QJsonValue::Type type, const char* typeName,
                            Read read) {
    const QJsonValue v = o.value(key);
    // An absent member is no fault and leaves the caller's default standing. An explicit null is
    // not undefined, so it goes on to the type check and is refused there.
    if (v.isUndefined())
        return std::nullopt;
    if (v.type() != type)
        return Fault{key, QStringLiteral("\"%1\" must be %2").arg(key, QLatin1StringView(typeName))};
    read(v);
    return std::nullopt;
}

std::optional<Fault> readString(const QJsonObject& o, const QString& key, QString& out) {
    return member(o, key, QJsonValue::String, "a string", [&](const QJsonValue& v) { out = v.toString(); });
}
std::optional<Fault> readBool(const QJsonObject& o, const QString& key, bool& out) {
    return member(o, key, QJsonValue::Bool, "true or false", [&](const QJsonValue& v) { out = v.toBool(); });
}
// JSON has one number type, so wholeness is tested by casting to an integer and back: 30.0 passes,
// while 30.5 comes back as 30 and is refused. Both bounds are allowed values, and `out` is left
// alone on a fault.
std::optional<Fault> readInt(const QJsonObject& o, const QString& key, int low, int high, int& out) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return std::nullopt;
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < low || d > high)
        return Fault{key, QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(key).arg(low).arg(high)};
    out = static_cast<int>(d);
    return std::nullopt;
}

// Leaves the calling reader at the first fault, so the members after it are not read. This is a
// macro because a function could not return on its caller's behalf.
#define VORLIX_CHECK(expr)                                                                                   \
    if (std::optional<Fault> f = (expr))                                                                     \
        return f;

std::optional<Fault> readFilter(const QJsonObject& o, RuleFilter& filter) {
    VORLIX_CHECK(readString(o, QStringLiteral("call"), filter.call));
    // An empty text passes like an absent member: both mean any call type. The letters are
    // compared exactly, so "a" is refused.
    if (!filter.call.isEmpty() && filter.call != u"A" && filter.call != u"B" && filter.call != u"C")
        return Fault{QStringLiteral("call"), QStringLiteral("\"call\" must be \"A\", \"B\" or \"C\"")};
    VORLIX_CHECK(readString(o, QStringLiteral("keyword"), filter.keyword));
    VORLIX_CHECK(readBool(o, QStringLiteral("mailRequestsOnly"), filter.mailRequestsOnly));
    return std::nullopt;
}

std::optional<Fault> readWebhook(const QJsonObject& o, WebhookTarget& t) {
    VORLIX_CHECK(readString(o, QStringLiteral("url"), t.url));
    VORLIX_CHECK(readString(o, QStringLiteral("method"), t.method));
    VORLIX_CHECK(readString(o, QStringLiteral("body"), t.body));
    VORLIX_CHECK(readBool(o, QStringLiteral("insecure"), t.insecure));
    const QJsonValue headers = o.value(u"headers");
    if (!headers.isUndefined()) {
        if (!headers.isObject())
            return Fault{QStringLiteral("headers"), QStringLiteral("\"headers\" must be an object of texts")};
        const QJsonObject h = headers.toObject();
        // A fault here names the header itself and not "headers", so the line reported is the
        // header's own. Whether names and values may be sent is decided later in checkRule().
        for (auto it = h.begin(); it != h.end(); ++it) {
            if (!it.value().isString())
                return Fault{it.key(), QStringLiteral("the header \"%1\" must be a string").arg(it.key())};
            t.headers.append({it.key(), it.value().toString()});
        }
    }
    return std::nullopt;
}

std::optional<Fault> readMqtt(const QJsonObject& o, MqttTarget& t) {
    VORLIX_CHECK(readString(o, QStringLiteral("host"), t.host));
    VORLIX_CHECK(readBool(o, QStringLiteral("tls"), t.tls));
    // The default port follows from tls, so tls has to be read before this line and "port" after
    // it. With "tls" true alone the port is 8883; with "port" 1883 added it is 1883.
    t.port = t.tls ? MqttTarget::kTlsPort : MqttTarget::kPlainPort;
    VORLIX_CHECK(readInt(o, QStringLiteral("port"), 1, 65535, t.port));
    VORLIX_CHECK(readString(o, QStringLiteral("caFile"), t.caFile));
    VORLIX_CHECK(readString(o, QStringLiteral("user"), t.user));
    VORLIX_CHECK(readString(o, QStringLiteral("topic"), t.topic));
    // 0 and 2 pass this range and are then refused by checkRule(), which accepts only 1.
    VORLIX_CHECK(readInt(o, QStringLiteral("qos"), 0, 2, t.qos));
    return std::nullopt;
}

std::optional<Fault> readCommand(const QJsonObject& o, CommandTarget& t) {
    VORLIX_CHECK(readString(o, QStringLiteral("program"), t.program));
    // The longest time allowed is a day, 24 * 3600 = 86400 seconds.
    VORLIX_CHECK(readInt(o, QStringLiteral("timeoutSeconds"), 1, 24 * 3600, t.timeoutSeconds));
    const QJsonValue args = o.value(u"args");
    if (!args.isUndefined()) {
        if (!args.isArray())
            return Fault{QStringLiteral("args"), QStringLiteral("\"args\" must be a list of strings")};
        // The arguments are appended, which relies on the list being empty: parse() makes a new
        // rule for every element. The headers of a webhook depend on the same.
        for (const QJsonValue& a : args.toArray()) {
            if (!a.isString())
                return Fault{QStringLiteral("args"), QStringLiteral("\"args\" must be a list of strings")};
            t.args.append(a.toString());
        }
    }
    return std::nullopt;
}

// The checks the editor makes too: what a rule must hold to be followed.
std::optional<Fault> checkRule(const ForwardRule& r) {
    // Comparing the name with its trimmed form refuses " door" and "door " alike.
    if (r.name.trimmed().isEmpty() || r.name.trimmed() != r.name || hasControl(r.name))
        return Fault{QStringLiteral("name"),
                     QStringLiteral("\"name\" must be a text without blanks around it or control characters")};
    switch (r.kind) {
    case ForwardRule::Kind::Webhook: {
        const WebhookTarget& t = r.webhook;
        // In strict mode malformed text makes the URL invalid, where Qt's default mode would try
        // to correct it.
        const QUrl url(urlsecret::forChecking(t.url), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
            return Fault{QStringLiteral("url"), QStringLiteral("\"url\" must be an https:// or http:// address")};
        if (const QString problem = urlsecret::problemOf(t.url); !problem.isEmpty())
            return Fault{QStringLiteral("url"), problem};
        // Certificates of https:// are always checked; plain http:// is for this computer only,
        // unless the user says the network is to be trusted.
        if (scheme == u"http" && !isLoopback(url.host()) && !t.insecure)
            return Fault{QStringLiteral("url"),
                         QStringLiteral("plain http:// goes only to this computer (localhost, 127.0.0.1, ::1) "
                                        "unless \"insecure\" is true")};
        // The comparison is exact: "post" in small letters is refused.
        if (t.method != u"POST" && t.method != u"PUT")
            return Fault{QStringLiteral("method"), QStringLiteral("\"method\" must be \"POST\" or \"PUT\"")};
        for (const auto& [name, value] : t.headers) {
            if (!isHeaderName(name))
                return Fault{name, QStringLiteral("\"%1\" is not a header name").arg(name)};
            // A line break inside a value could otherwise begin another header in the request.
            if (hasControl(value))
                return Fault{name, QStringLiteral("the header \"%1\" holds a control character").arg(name)};
        }
        break;
    }
    case ForwardRule::Kind::Mqtt: {
        const MqttTarget& t = r.mqtt;
        if (t.host.trimmed().isEmpty() || t.host.contains(u' ') || hasControl(t.host))
            return Fault{QStringLiteral("host"), QStringLiteral("\"host\" must name the broker")};
        // MQTT has wildcards for subscriptions only; a message is published to one exact topic.
        if (t.topic.isEmpty() || t.topic.contains(u'+') || t.topic.contains(u'#') || hasControl(t.topic))
            return Fault{QStringLiteral("topic"),
                         QStringLiteral("\"topic\" must be a topic without the wildcards + and #")};
        // Delivered means the broker's PUBACK: only QoS 1 answers with one.
        if (t.qos != 1)
            return Fault{QStringLiteral("qos"), QStringLiteral("\"qos\" must be 1")};
        break;
    }
    case ForwardRule::Kind::Command:
        if (r.command.program.trimmed().isEmpty())
            return Fault{QStringLiteral("program"), QStringLiteral("\"program\" must name the program to run")};
        break;
    }
    return std::nullopt;
}

// Fills the rule step by step and stops at the first fault, so after a fault it is incomplete and
// must not be used. The name is stored before the filter and the target are read, so that a fault
// in them can be reported with it.
std::optional<Fault> readRule(const QJsonValue& value, ForwardRule& r) {
    if (!value.isObject())
        return Fault{{}, QStringLiteral("a rule must be an object")};
    r.rawRule = value.toObject();
    if (!r.rawRule.value(u"name").isString())
        return Fault{QStringLiteral("name"), QStringLiteral("a rule needs a \"name\" (a string)")};
    r.name = r.rawRule.value(u"name").toString();
    const QJsonValue filter = r.rawRule.value(u"filter");
    if (!filter.isUndefined() && !filter.isObject())
        return Fault{QStringLiteral("filter"), QStringLiteral("\"filter\" must be an object")};
    // A missing filter becomes an empty object here, so the filter keeps its defaults and takes
    // every page.
    r.rawFilter = filter.toObject();
    VORLIX_CHECK(readFilter(r.rawFilter, r.filter));
    const QJsonValue target = r.rawRule.value(u"target");
    // Unlike the filter, the target is required: a missing one is undefined, which is not an
    // object either.
    if (!target.isObject())
        return Fault{QStringLiteral("target"), QStringLiteral("a rule needs a \"target\" (an object)")};
    r.rawTarget = target.toObject();
    // A missing "kind", or one that is not a string, gives an empty text and ends in the last
    // branch.
    const QString kind = r.rawTarget.value(u"kind").toString();
    if (kind == u"webhook") {
        r.kind = ForwardRule::Kind::Webhook;
        VORLIX_CHECK(readWebhook(r.rawTarget, r.webhook));
    } else if (kind == u"mqtt") {
        r.kind = ForwardRule::Kind::Mqtt;
        VORLIX_CHECK(readMqtt(r.rawTarget, r.mqtt));
    } else if (kind == u"command") {
        r.kind = ForwardRule::Kind::Command;
        VORLIX_CHECK(readCommand(r.rawTarget, r.command));
    } else {
        return Fault{QStringLiteral("kind"),
                     QStringLiteral("\"kind\" must be \"webhook\", \"mqtt\" or \"command\"")};
    }
    return checkRule(r);
}

#undef VORLIX_CHECK

// For faults found before the single rules are read, when an offset in the text is all there is to
// tell the place.
Parsed refused(const QByteArray& bytes, qsizetype offset, QString reason) {
    Parsed p;
    p.line = lineAt(bytes, offset);
    p.reason = std::move(reason);
    return p;
}

} // namespace

QString Parsed::errorText() const {
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}


Parsed parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(bytes, error.offset, error.errorString());
    if (!doc.isObject())
        return refused(bytes, 0, QStringLiteral("the file must hold one object: {\"rules\": [...]}"));
    Parsed p;
    p.rawTop = doc.object();
    const QJsonValue rules = p.rawTop.value(u"rules");
    // A file without "rules" is no fault: the list below is then empty and the parse succeeds with
    // no rules.
    if (!rules.isUndefined() && !rules.isArray())
        return refused(bytes, bytes.indexOf("\"rules\""), QStringLiteral("\"rules\" must be a list"));
    const auto spans = ruleSpans(bytes);
    QSet<QString> names;
    const QJsonArray list = rules.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        ForwardRule rule;
        // The fault goes into a new result, so the rules accepted before it are not returned with
        // it. Rules are numbered from 1 in the message, from 0 in the spans.
        if (std::optional<Fault> f = readRule(list.at(i), rule)) {
            Parsed bad;
            bad.line = lineOfFault(bytes, spans, i, f->member);
            bad.reason = QStringLiteral("rule %1").arg(i + 1) +
                         (rule.name.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(rule.name)) +
                         QStringLiteral(": ") + f->reason;
            return bad;
        }
        // The name is the rule's key in the keyring, the log and the ledger: one rule per name.
        if (names.contains(rule.name)) {
            Parsed bad;
            bad.line = lineOfFault(bytes, spans, i, QStringLiteral("name"));
            bad.reason = QStringLiteral("rule %1: the name \"%2\" is used by an earlier rule").arg(i + 1).arg(rule.name);
            return bad;
        }
        names.insert(rule.name);
        p.rules.append(std::move(rule));
    }
    p.ok = true;
    return p;
}

Loaded load(const QString& path) {
    Loaded loaded;
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone would look like no file at all.
    // Asking isSymLink() as well sends it on to be refused below.
    if (!info.exists() && !info.isSymLink())
        return loaded;
    loaded.exists = true;
    // Only a regular file is read, never through a link, and never more than a rules file can be.
    if (info.isSymLink() || !info.isFile()) {
        loaded.parsed.line = 1;
        loaded.parsed.reason = QStringLiteral("not a regular file");
        return loaded;
    }
    if (info.size() > kMaxFileSize) {
        loaded.parsed.line = 1;
        loaded.parsed.reason = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
        return loaded;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.parsed.line = 1;
        loaded.parsed.reason = file.errorString();
        return loaded;
    }
    // The read is bounded as well, because the file can grow after its size was taken.
    loaded.parsed = parse(file.read(kMaxFileSize + 1));
    return loaded;
}

// Puts a single rule through the same checks as parse(); an empty text means that it passed. A
// name used twice is not noticed here, since that takes the whole list.
QString problemOf(const ForwardRule& rule) {
    const std::optional<Fault> f = checkRule(rule);
    return f ? f->reason : QString();
}

namespace {

// An empty value adds no new member but does overwrite one that is there. Otherwise a keyword
// cleared in the editor would come back from the raw object.
void put(QJsonObject& o, const QString& key, const QString& value, bool always = false) {
    if (value.isEmpty() && !always && !o.contains(key))
        return;
    o.insert(key, value);
}

// The same for false: a rule that never had the member does not gain it, while a true from the
// file that was switched off is written as false.
void putBool(QJsonObject& o, const QString& key, bool value) {
    if (!value && !o.contains(key))
        return;
    o.insert(key, value);
}

QJsonObject targetObject(const ForwardRule& r) {
    QJsonObject t = r.rawTarget;
    // Members of another kind go when the kind changes; unknown ones stay.
    static const QStringList kKnown{QStringLiteral("url"),     QStringLiteral("method"),  QStringLiteral("headers"),
                                    QStringLiteral("body"),    QStringLiteral("insecure"), QStringLiteral("host"),
                                    QStringLiteral("port"),    QStringLiteral("tls"),     QStringLiteral("caFile"),
                                    QStringLiteral("user"),    QStringLiteral("topic"),   QStringLiteral("qos"),
                                    QStringLiteral("program"), QStringLiteral("args"),    QStringLiteral("timeoutSeconds")};
    // When a webhook becomes a command, "url", "method", "headers", "body" and "insecure" are
    // taken out before the command's members go in. A new rule has an empty raw target, so there
    // is nothing to remove.
    const bool sameKind = r.rawTarget.value(u"kind").toString() == ForwardRule::kindName(r.kind);
    if (!sameKind)
        for (const QString& k : kKnown)
            t.remove(k);
    t.insert(QStringLiteral("kind"), ForwardRule::kindName(r.kind));
    switch (r.kind) {
    case ForwardRule::Kind::Webhook: {
        const WebhookTarget& w = r.webhook;
        // A target is written in full, defaults included, unlike the filter: a rule read without
        // "method" is saved with "POST".
        t.insert(QStringLiteral("url"), w.url);
        t.insert(QStringLiteral("method"), w.method);
        // Built anew and not laid over the old headers, so that a deleted header is gone from the
        // file. If a name occurs twice, the later value stays.
        QJsonObject headers;
        for (const auto& [name, value] : w.headers)
            headers.insert(name, value);
        t.insert(QStringLiteral("headers"), headers);
        t.insert(QStringLiteral("body"), w.body);
        t.insert(QStringLiteral("insecure"), w.insecure);
        break;
    }
    case ForwardRule::Kind::Mqtt: {
        const MqttTarget& m = r.mqtt;
        t.insert(QStringLiteral("host"), m.host);
        t.insert(QStringLiteral("port"), m.port);
        t.insert(QStringLiteral("tls"), m.tls);
        t.insert(QStringLiteral("caFile"), m.caFile);
        t.insert(QStringLiteral("user"), m.user);
        t.insert(QStringLiteral("topic"), m.topic);
        t.insert(QStringLiteral("qos"), m.qos);
        break;
    }
    case ForwardRule::Kind::Command: {
        const CommandTarget& c = r.command;
        t.insert(QStringLiteral("program"), c.program);
        t.insert(QStringLiteral("args"), QJsonArray::fromStringList(c.args));
        t.insert(QStringLiteral("timeoutSeconds"), c.timeoutSeconds);
        break;
    }
    }
    return t;
}

} // namespace

QByteArray serialize(const QList<ForwardRule>& rules, const QJsonObject& rawTop) {
    QJsonArray list;
    for (const ForwardRule& r : rules) {
        QJsonObject rule = r.rawRule;
        // insert() replaces the value under the same key, so a renamed rule keeps the rest of its
        // raw members.
        rule.insert(QStringLiteral("name"), r.name);
        QJsonObject filter = r.rawFilter;
        put(filter, QStringLiteral("call"), r.filter.call);
        put(filter, QStringLiteral("keyword"), r.filter.keyword);
        putBool(filter, QStringLiteral("mailRequestsOnly"), r.filter.mailRequestsOnly);
        rule.insert(QStringLiteral("filter"), filter);
        rule.insert(QStringLiteral("target"), targetObject(r));
        list.append(rule);
    }
    QJsonObject top = rawTop;
    // Replaces the old list as a whole: a deleted rule goes with all its members, while the other
    // members of the top object stay.
    top.insert(QStringLiteral("rules"), list);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The rules are written without being checked. One that problemOf() objects to would make the next
// load() refuse the whole file, so check before saving. `error` may be null and is set only on
// failure.
bool save(const QString& path, const QList<ForwardRule>& rules, const QJsonObject& rawTop, QString* error) {
    const atomicsaver::SaveResult r = atomicsaver::saveBytes(path, serialize(rules, rawTop));
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

} // namespace forwardrules
