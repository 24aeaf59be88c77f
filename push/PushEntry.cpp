/*
 * Converts a rule's delivery between three forms: the JSON bytes of its file, the PushEntry
 * struct, and the general OutboxEntry the delivery queue works with. format() bundles the
 * conversions for the queue: bytesOf goes from OutboxEntry through PushEntry to bytes, and entryOf
 * goes the other way. The rule's name becomes the entry's target, and the page travels as JSON in
 * the payload.
 */
#include "push/PushEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// fromJson() takes no other number, and a file without one reads as 0 and is refused too.
constexpr int kFormat = 1;
} // namespace

QByteArray PushEntry::toJson() const {
    QJsonArray history;
    for (const Attempt& a : attempts)
        history.append(QJsonObject{{QStringLiteral("at"), a.at.toString(Qt::ISODateWithMs)},
                                   {QStringLiteral("result"), a.result}});
    QJsonObject o{{QStringLiteral("format"), kFormat},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("rule"), rule},
                  {QStringLiteral("created"), created.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("page"), page.toJson()},
                  {QStringLiteral("attempts"), history},
                  {QStringLiteral("nextAttempt"), nextAttempt.toString(Qt::ISODateWithMs)}};
    // Left out when no attempt is under way, so that its presence in the file is the mark of one
    // cut off.
    if (handedOverAt.isValid())
        o.insert(QStringLiteral("handedOverAt"), handedOverAt.toString(Qt::ISODateWithMs));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<PushEntry> PushEntry::fromJson(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject o = doc.object();
    // Bytes that do not parse give an empty object, so reading o before this check does no harm.
    if (!doc.isObject() || o.value(u"format").toInt() != kFormat)
        return std::nullopt;
    PushEntry e;
    e.id = o.value(u"id").toString();
    e.rule = o.value(u"rule").toString();
    e.created = QDateTime::fromString(o.value(u"created").toString(), Qt::ISODateWithMs);
    e.nextAttempt = QDateTime::fromString(o.value(u"nextAttempt").toString(), Qt::ISODateWithMs);
    if (o.contains(u"handedOverAt"))
        e.handedOverAt = QDateTime::fromString(o.value(u"handedOverAt").toString(), Qt::ISODateWithMs);
    const std::optional<PageFields> page = PageFields::fromJson(o.value(u"page").toObject());
    // These members are required; a time that does not parse counts as missing. handedOverAt is
    // not among them, as it is absent from most states of an entry.
    if (e.id.isEmpty() || e.rule.isEmpty() || !e.created.isValid() || !e.nextAttempt.isValid() || !page)
        return std::nullopt;
    e.page = *page;
    // The history is read leniently: a missing array gives no attempts, and a bad time gives an
    // attempt with an invalid date rather than refusing the entry.
    for (const QJsonValue& v : o.value(u"attempts").toArray()) {
        const QJsonObject a = v.toObject();
        e.attempts.append({QDateTime::fromString(a.value(u"at").toString(), Qt::ISODateWithMs),
                           a.value(u"result").toString()});
    }
    return e;
}

namespace pushoutbox {

// A payload without a readable page gives empty fields and a default key instead of an error.
PageFields pageOf(const OutboxEntry& entry) {
    return PageFields::fromJson(entry.payload.value(QStringLiteral("page")).toJsonObject()).value_or(PageFields{});
}

OutboxEntry entryOf(const PushEntry& p) {
    OutboxEntry e;
    e.id = p.id;
    e.target = p.rule;
    e.key = p.page.key;
    // Not stored in the file, so it is set anew each time an entry is read.
    e.waitsForLedger = true; // every rule's page is a card message, entered in the rule's ledger
    e.created = p.created;
    e.payload.insert(QStringLiteral("page"), p.page.toJson());
    e.attempts = p.attempts;
    e.nextAttempt = p.nextAttempt;
    e.handedOverAt = p.handedOverAt;
    return e;
}

// The entry's own key is not copied: the one written to disk is the key inside the page.
PushEntry pushEntryOf(const OutboxEntry& e) {
    PushEntry p;
    p.id = e.id;
    p.rule = e.target;
    p.created = e.created;
    p.page = pageOf(e);
    p.attempts = e.attempts;
    p.nextAttempt = e.nextAttempt;
    p.handedOverAt = e.handedOverAt;
    return p;
}

EntryFormat format() {
    EntryFormat f;
    f.suffix = kSuffix;
    f.maxBytes = kMaxEntrySize;
    f.bytesOf = [](const OutboxEntry& e) { return pushEntryOf(e).toJson(); };
    f.entryOf = [](const QByteArray& bytes, QString* why) -> std::optional<OutboxEntry> {
        const std::optional<PushEntry> p = PushEntry::fromJson(bytes);
        if (!p) {
            // The caller may pass null when it does not want the reason.
            if (why)
                *why = QStringLiteral("not a whole entry file");
            return std::nullopt;
        }
        return entryOf(*p);
    };
    f.describe = [](const OutboxEntry& e) -> QString { return QStringLiteral("rule=") + e.target; };
    f.foundHandedOver = QStringLiteral("the last attempt was cut off before its answer (the page may have been "
                                       "handed over): sent again, it may arrive twice");
    f.handedOverThenLost = QStringLiteral(", after the page was handed over: it may arrive twice");
    return f;
}

} // namespace pushoutbox
