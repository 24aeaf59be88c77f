/*
 * Turns a card message into a set of text fields and carries that set to and from JSON and into
 * environment variables. of() builds the fields from a record; names() and value() then drive both
 * outputs, and fromJson() reads the JSON form back, refusing an incomplete one.
 */
#include "push/PageFields.h"

#include "channels/Channels.h"
#include "store/MessageRecord.h"

namespace {

// Pads but does not cut: 7 gives "07", while an out-of-range 123 stays "123".
QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

// Any class other than 2 and 3 goes out as "unread".
QString stateName(quint8 state) {
    switch (Channels::ClassifyState(state)) {
    case 2:
        return QStringLiteral("read");
    case 3:
        return QStringLiteral("protected");
    default:
        return QStringLiteral("unread");
    }
}

} // namespace

PageFields PageFields::of(const MessageRecord& m, const QString& station) {
    PageFields f;
    f.station = station;
    f.number = QString::number(m.MessageNumber);
    f.date = QString::number(m.fullYear()).rightJustified(4, u'0') + u'-' + twoDigits(m.Month) + u'-' +
             twoDigits(m.Day);
    f.time = twoDigits(m.Hour) + u':' + twoDigits(m.Minute);
    // A damaged card file may hold any byte here: only a letter is a call type.
    f.call = QChar::isLetter(m.CallType) && m.CallType < 0x80 ? QString(QLatin1Char(static_cast<char>(m.CallType)))
                                                                : QString();
    f.state = stateName(m.State);
    // The list shows the first 100 characters of the text.
    QString text = m.Text.left(100);
    // Trimmed after the cut, and at the end only: "AB  " goes from n = 4 to 2, leading blanks
    // stay, and a text of blanks becomes empty.
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    f.text = text.left(n);
    f.key = CardMessageKey::of(m);
    return f;
}

const QStringList& PageFields::names() {
    // A new field needs its name here, a branch in value() and an assignment in of() and
    // fromJson(). Without the branch it would go out as an empty string.
    static const QStringList kNames{QStringLiteral("station"), QStringLiteral("number"), QStringLiteral("date"),
                                    QStringLiteral("time"),    QStringLiteral("call"),   QStringLiteral("state"),
                                    QStringLiteral("text"),    QStringLiteral("key")};
    return kNames;
}

QString PageFields::value(QStringView name) const {
    if (name == u"station")
        return station;
    if (name == u"number")
        return number;
    if (name == u"date")
        return date;
    if (name == u"time")
        return time;
    if (name == u"call")
        return call;
    if (name == u"state")
        return state;
    if (name == u"text")
        return text;
    if (name == u"key")
        return key.text();
    return {};
}

QJsonObject PageFields::toJson() const {
    QJsonObject o;
    for (const QString& name : names())
        o.insert(name, value(name));
    return o;
}

// Strict about presence, not content: a missing member or a number in place of a string refuses
// the whole object, while an empty string passes, except in the key, which must parse to a valid
// one.
std::optional<PageFields> PageFields::fromJson(const QJsonObject& o) {
    for (const QString& name : names())
        if (!o.value(name).isString())
            return std::nullopt;
    PageFields f;
    f.station = o.value(u"station").toString();
    f.number = o.value(u"number").toString();
    f.date = o.value(u"date").toString();
    f.time = o.value(u"time").toString();
    f.call = o.value(u"call").toString();
    f.state = o.value(u"state").toString();
    f.text = o.value(u"text").toString();
    f.key = CardMessageKey::fromText(o.value(u"key").toString());
    if (!f.key.isValid())
        return std::nullopt;
    return f;
}

QStringList PageFields::environment() const {
    QStringList env;
    for (const QString& name : names())
        env.append(QStringLiteral("VORLIX_") + name.toUpper() + u'=' + value(name));
    return env;
}
