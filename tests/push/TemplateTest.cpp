// Rule filters and templates: which pages a rule takes, and page texts that try to break out of a
// JSON body, a topic level or an argument.
#include "CardMessage.h"
#include "push/ForwardRule.h"
#include "push/PageFields.h"
#include "push/PushTemplate.h"
#include "store/MessageRecord.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Fixes the number at 7 and the time at 09:05, values which the expectations below rely on.
MessageRecord page(char call, const QString& text, quint8 state = MessageState::Unread) {
    return testsupport::cardMessage(7, text, testsupport::cardDay(9, 5), call, state);
}

TEST(RuleFilter, TakesThePagesItNames) {
    // The filter's members are call type, keyword and mail requests only. An empty or false one
    // sets no condition, and those that are set must all hold, as the last two cases show.
    struct Case {
        const char* what;
        RuleFilter filter;
        char call;
        QString text;
        bool taken;
    };
    const Case cases[] = {
        {"empty filter takes all", {}, 'B', u"なんでも"_s, true},
        {"call type matches", {u"A"_s, {}, false}, 'A', u"x"_s, true},
        {"other call type", {u"A"_s, {}, false}, 'C', u"x"_s, false},
        {"keyword in the text", {{}, u"至急"_s, false}, 'A', u"本日至急連絡"_s, true},
        {"keyword absent", {{}, u"至急"_s, false}, 'A', u"本日連絡"_s, false},
        {"keyword blanks around it dropped", {{}, u"　至急 "_s, false}, 'A', u"至急です"_s, true},
        {"keyword case kept", {{}, u"abc"_s, false}, 'A', u"ABC"_s, false},
        {"wave dash typed as 〜 finds the card's ～", {{}, u"10〜12"_s, false}, 'A', u"10～12時"_s, true},
        {"mail requests only: a request", {{}, {}, true}, 'A', u"&1&hello"_s, true},
        {"mail requests only: plain page", {{}, {}, true}, 'A', u"hello"_s, false},
        {"mail requests only: help alias", {{}, {}, true}, 'A', u"&0&help"_s, false},
        {"all three together", {u"B"_s, u"火事"_s, true}, 'B', u"&2&火事です"_s, true},
        {"all three, call differs", {u"B"_s, u"火事"_s, true}, 'A', u"&2&火事です"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter.matches(page(c.call, c.text)), c.taken) << c.what;
}

TEST(PageFields, AreTheListsFormsOfThePage) {
    // The trailing blanks are there to be dropped, and ProtectedRead has to come out as plain
    // "protected".
    const PageFields f = PageFields::of(page('C', u"本文  "_s, MessageState::ProtectedRead), u"station1"_s);
    EXPECT_EQ(f.station, u"station1"_s);
    EXPECT_EQ(f.number, u"7"_s);
    EXPECT_EQ(f.date, u"2026-12-20"_s);
    EXPECT_EQ(f.time, u"09:05"_s);
    EXPECT_EQ(f.call, u"C"_s);
    EXPECT_EQ(f.state, u"protected"_s);
    EXPECT_EQ(f.text, u"本文"_s);
    // The position is part of what is checked: moving entries in environment() breaks this line.
    EXPECT_EQ(f.environment().at(6), u"VORLIX_TEXT=本文"_s);
    // Comparing the JSON of both sides covers the fields it carries without naming them; the key
    // is then compared by itself.
    const std::optional<PageFields> back = PageFields::fromJson(f.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), f.toJson());
    EXPECT_EQ(back->key, f.key);
}

// Each text aims at one way of breaking out: quotes, backslashes with something like an escape
// sequence, placeholders and stray braces, line breaks, control characters, length, and Unicode
// line separators.
const QString kHostileTexts[] = {
    u"say \"hi\" and \"bye\""_s,
    u"C:\\path\\to\\file \\\" \\u0041"_s,
    u"{text} {date} {unknown} { } {{text}} }{"_s,
    u"line one\nline two\r\nline three\ttab"_s,
    u"\x01\x1f control"_s,
    QString(50, u'緊'), // 100 bytes in code page 932
    u"\u2028 separators \u2029"_s,
};

TEST(Template, JsonBodyStaysValidJsonWithTheTextInside) {
    const QString body = u"{\"text\": \"{text}\", \"at\": \"{date} {time}\", \"n\": {number}}"_s;
    for (const QString& text : kHostileTexts) {
        PageFields f = PageFields::of(page('A', {}), u"st"_s);
        // Set directly, because PageFields::of() trims the page's text and the hostile one has to
        // reach fill() unchanged.
        f.text = text;
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(pushtemplate::fill(body, f, pushtemplate::Escape::Json).toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString() << ": " << error.errorString().toStdString();
        const QJsonObject o = doc.object();
        // Parsing undoes the escaping, so equality shows that nothing was lost and that a {date}
        // inside the text was not filled in turn.
        EXPECT_EQ(o.value(u"text").toString(), text);
        EXPECT_EQ(o.value(u"at").toString(), u"2026-12-20 09:05"_s);
        // {number} stands without quotes in the template, so it has to arrive as a JSON number.
        EXPECT_EQ(o.value(u"n").toInt(), 7);
        EXPECT_EQ(o.size(), 3) << "the text added no member";
    }
}

TEST(Template, ArgumentsCarryTheTextUntouched) {
    for (const QString& text : kHostileTexts) {
        PageFields f = PageFields::of(page('A', {}), u"st"_s);
        f.text = text;
        EXPECT_EQ(pushtemplate::fill(u"{text}"_s, f, pushtemplate::Escape::None), text);
        // Text around the placeholder must survive too, even when the value itself contains braces
        // or quotes.
        EXPECT_EQ(pushtemplate::fill(u"--text={text}!"_s, f, pushtemplate::Escape::None), u"--text="_s + text + u'!');
    }
}

TEST(Template, FieldsFillAndOtherBracesStay) {
    PageFields f = PageFields::of(page('B', u"x"_s), u"北/局"_s);
    struct Case {
        QString templ;
        pushtemplate::Escape escape;
        QString expected;
    };
    // An unknown name and an unclosed brace stay as typed. In "{{call}}" just the inner pair is a
    // placeholder, so the outer braces remain and the result is "{B}". For a topic, the slash in
    // the value "北/局" turns into "_", while those of the template still separate levels.
    const Case cases[] = {
        {u"vorlix/{station}/{call}"_s, pushtemplate::Escape::Topic, u"vorlix/北_局/B"_s},
        {u"{call}{call}"_s, pushtemplate::Escape::None, u"BB"_s},
        {u"{nope} {call"_s, pushtemplate::Escape::None, u"{nope} {call"_s},
        {u"{{call}}"_s, pushtemplate::Escape::None, u"{B}"_s},
        {u"{state}:{number}"_s, pushtemplate::Escape::None, u"unread:7"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pushtemplate::fill(c.templ, f, c.escape), c.expected) << c.templ.toStdString();
    f.text = u"a/b+c#d"_s;
    // "+" and "#" are MQTT wildcards and "/" separates levels, so in a value each becomes "_":
    // "a/b+c#d" gives "a_b_c_d" and the page's text adds no level.
    EXPECT_EQ(pushtemplate::fill(u"t/{text}"_s, f, pushtemplate::Escape::Topic), u"t/a_b_c_d"_s);
}

} // namespace
