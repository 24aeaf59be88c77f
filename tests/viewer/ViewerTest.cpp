/*
 * Checks how a link is found in a message, how the text is broken into lines around it, and how
 * composeMessage puts the two together. The searches are tried on plain strings. The layout tests
 * use made-up text metrics, so that every expected position can be worked out by hand in twips.
 */
#include "QtPrinting.h"
#include "viewer/LinkSearch.h"
#include "viewer/MessageLayout.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using linksearch::FindMailAddress;
using linksearch::FindMapReference;
using linksearch::FindWebLink;

// A null pointer in a table stands for "nothing found", which is not the same as finding an empty
// string.
std::optional<QString> text(const char16_t* t) {
    return t ? std::optional<QString>(QString::fromUtf16(t)) : std::nullopt;
}

TEST(LinkSearch, EdgeCases) {
    const struct {
        const char* name;
        const char16_t* message;
        const char16_t* web;
        const char16_t* map;
        const char16_t* mail;
    } cases[] = {
        {"web link before a space", u"see http://www.example.co.jp/ now", u"http://www.example.co.jp/",
         nullptr, nullptr},
        {"no space after the web link", u"see http://www.example.co.jp/", nullptr, nullptr, nullptr},
        {"the later of two web links", u"http://a.jp/ and http://b.jp/x y", u"http://b.jp/x", nullptr,
         nullptr},
        {"a later link without a space hides the earlier", u"http://a.jp/ then http://b.jp/", nullptr,
         nullptr, nullptr},
        {"upper-case scheme", u"HTTP://EXAMPLE.JP/ ok", nullptr, nullptr, nullptr},
        {"secure address", u"https://example.jp/ ok", nullptr, nullptr, nullptr},
        {"web link at the very start", u"http://x.jp/ ", u"http://x.jp/", nullptr, nullptr},
        {"full-width blank does not end a web link", u"http://x.jp/\u3000next ", u"http://x.jp/\u3000next",
         nullptr, nullptr},
        {"map reference", u"meet at <<128264000,503112000>> please", nullptr, u"<<128264000,503112000>>",
         nullptr},
        {"the later of two map references", u"<<1,2>> or <<3,4>>", nullptr, u"<<3,4>>", nullptr},
        {"map reference alone", u"<<5,6>>", nullptr, u"<<5,6>>", nullptr},
        {"map reference without its end", u"<<1,2>> and <<3,4", nullptr, nullptr, nullptr},
        {"map reference end before its start", u">> <<", nullptr, nullptr, nullptr},
        {"mail address between spaces", u"write to yamada@example.co.jp please", nullptr, nullptr,
         u" yamada@example.co.jp"},
        {"mail address at the very start", u"yamada@example.co.jp please", nullptr, nullptr, nullptr},
        {"mail address at the very end", u"write to yamada@example.co.jp", nullptr, nullptr, nullptr},
        {"no dot after the at sign", u"write to yamada@example please", nullptr, nullptr, nullptr},
        {"a dot later in the text counts", u"to a@b now. ok", nullptr, nullptr, u" a@b"},
        {"only the first at sign is looked at", u"x @ y a@b.c d", nullptr, nullptr, u" @"},
        {"nearest spaces around the at sign", u"one two a@b.c three four", nullptr, nullptr, u" a@b.c"},
        {"empty text", u"", nullptr, nullptr, nullptr},
        {"a web link and an address", u"http://x.jp/ or a@b.jp ok", u"http://x.jp/", nullptr, u" a@b.jp"},
    };
    // The searches know nothing of each other: in the last row both the web link and the address
    // are found. Choosing one is left to composeMessage.
    for (const auto& c : cases) {
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(FindWebLink(message), text(c.web)) << c.name;
        EXPECT_EQ(FindMapReference(message), text(c.map)) << c.name;
        EXPECT_EQ(FindMailAddress(message), text(c.mail)) << c.name;
    }
}

// Every character 100 twips wide (full-width ones 200), lines 240 twips high.
class FixedMetrics final : public TextMetrics {
public:
    // The wide range starts at U+3000, the full-width blank, and takes in kana and kanji: "abあ" is
    // 100 + 100 + 200 = 400.
    double textWidth(QStringView t) const override {
        double w = 0;
        for (QChar c : t)
            w += c.unicode() >= 0x3000 ? 200 : 100;
        return w;
    }
    // Counts line feeds, so "a\nb" is 480 high, and an empty text still has the height of one
    // line.
    double textHeight(QStringView t) const override {
        return 240.0 * static_cast<double>(t.count(u'\n') + 1);
    }
};

// Glues the pieces together in drawing order. Comparing the result with the message shows that no
// character was lost, doubled or moved.
QString joined(const MessageLayout& layout) {
    QString all;
    for (const TextPiece& p : layout.pieces)
        all += p.text;
    return all;
}

TEST(MessageLayout, CharactersBreakAtThePaneWidthLessAHundredTwips) {
    const FixedMetrics m;
    // A pane 1000 twips wide: characters up to x + 100 < 900 fit, so eight on a line.
    const MessageLayout layout = RenderMessageText(m, 1000, QStringLiteral("abcdefghijk"), QString());
    // Text outside a link is laid out one character to a piece, so eleven letters give eleven
    // pieces.
    ASSERT_EQ(layout.pieces.size(), 11u);
    EXPECT_FALSE(layout.hasLink);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(layout.pieces[i].x, 100.0 * static_cast<double>(i)) << i;
        EXPECT_EQ(layout.pieces[i].y, 0);
    }
    // The ninth letter would end at 800 + 100 = 900, which is not below the limit, so it starts
    // the second line.
    EXPECT_EQ(layout.pieces[8].x, 0);
    EXPECT_EQ(layout.pieces[8].y, 240);
    EXPECT_EQ(layout.pieces[10].x, 200);
    EXPECT_FALSE(layout.pieces[3].link);
}

TEST(MessageLayout, TheLinkStartsWhereItIsDrawn) {
    const FixedMetrics m;
    // The link is measured and moved as one unit, against the same limit as single characters: the
    // pane width less 100.
    const struct {
        const char* name;
        const char16_t* text;
        const char16_t* link;
        double paneWidth;
        double x, y; // the link's start
    } cases[] = {
        // "ab " then the 7-character link: 300 + 700 < 1200 - 100, it fits on the first line.
        {"fits", u"ab <<1,2>> c", u"<<1,2>>", 1200, 300, 0},
        // Exactly at the limit breaks: 300 + 700 >= 1100 - 100.
        {"reaches the limit", u"ab <<1,2>> c", u"<<1,2>>", 1100, 0, 240},
        // "abcd " then the link: 500 + 700 >= 900, so the whole link starts the second line.
        {"moves to the next line whole", u"abcd <<1,2>> c", u"<<1,2>>", 1000, 0, 240},
        // Five full-width characters fill the first line (1000 of 1100); the blank starts the second
        // line and the link follows it there.
        {"after a broken line", u"あいうえお <<1,2>>", u"<<1,2>>", 1200, 100, 240},
        // The whole text is the link: (0, 0) and never broken, even when wider than the pane.
        {"the whole text", u"<<123456789,123456789>>", u"<<123456789,123456789>>", 1000, 0, 0},
        // Wider than a line: it starts the next line and runs past the edge.
        {"wider than the pane", u"a <<123456789,123456789>>", u"<<123456789,123456789>>", 1000, 0, 240},
        // The same text twice: the first occurrence is the one drawn red.
        {"first occurrence", u"x http://a.jp/ y http://a.jp/ z", u"http://a.jp/", 5000, 200, 0},
    };
    for (const auto& c : cases) {
        const QString t = QString::fromUtf16(c.text);
        const QString link = QString::fromUtf16(c.link);
        const MessageLayout layout = RenderMessageText(m, c.paneWidth, t, link);
        ASSERT_TRUE(layout.hasLink) << c.name;
        EXPECT_EQ(layout.linkX, c.x) << c.name;
        EXPECT_EQ(layout.linkY, c.y) << c.name;
        // A blank that wraps to the next line is kept as a piece, so the joined text stays equal
        // to the message.
        EXPECT_EQ(joined(layout), t) << c.name;
        int linkPieces = 0;
        for (const TextPiece& p : layout.pieces)
            if (p.link) {
                ++linkPieces;
                EXPECT_EQ(p.text, link) << c.name;
                EXPECT_EQ(p.x, c.x) << c.name;
            }
        EXPECT_EQ(linkPieces, 1) << c.name;
    }
}

TEST(MessageLayout, TheTextAfterTheLinkGoesOnFromItsEnd) {
    const FixedMetrics m;
    const MessageLayout layout =
        RenderMessageText(m, 2000, QStringLiteral("a <<1,2>> b"), QStringLiteral("<<1,2>>"));
    ASSERT_EQ(layout.pieces.size(), 5u); // a, blank, link, blank, b
    // The link starts at 200, after "a" and a blank, and its seven characters take 700, so the
    // next blank stands at 900 and "b" at 1000.
    EXPECT_EQ(layout.pieces[3].x, 200 + 700);
    EXPECT_EQ(layout.pieces[4].x, 1000);
}

TEST(MessageLayout, LineBreaksInTheTextAreDrawnAsBlanks) {
    const FixedMetrics m;
    const MessageLayout layout = RenderMessageText(m, 5000, QStringLiteral("a\r\nb"), QString());
    // The carriage return and the line feed each become a blank of their own, so the number of
    // characters is unchanged and "b" stands at 300, still on the first line.
    EXPECT_EQ(joined(layout), QStringLiteral("a  b"));
    EXPECT_EQ(layout.pieces[3].x, 300);
    EXPECT_EQ(layout.pieces[3].y, 0);
}

TEST(MessageDrawing, TheSearchesRunInOrderAndSetTheLink) {
    const FixedMetrics m;
    // Only one link is kept for a message. In the first row a web link and an address are both
    // there, and the web link wins. In the last row the web address has no space after it, so the
    // web search finds nothing and the map reference is taken.
    const struct {
        const char* name;
        const char16_t* text;
        qint16 kind;
        const char16_t* link;
        qint16 x, y;
    } cases[] = {
        {"web link hides the address", u"http://x.jp/ or a@b.jp ok", MessageLink::LinkWeb, u"http://x.jp/", 0,
         0},
        {"map reference", u"at <<1,2>> now", MessageLink::LinkMap, u"<<1,2>>", 300, 0},
        {"mail address with its leading blank", u"to a@b.jp ok", MessageLink::LinkMail, u" a@b.jp", 200, 0},
        {"no link", u"nothing here", MessageLink::LinkNone, u"", 0, 0},
        {"empty text", u"", MessageLink::LinkNone, u"", 0, 0},
        {"a web link without a space lets the map reference through", u"<<1,2>> http://x.jp/",
         MessageLink::LinkMap, u"<<1,2>>", 0, 0},
    };
    for (const auto& c : cases) {
        const MessageDrawing d = composeMessage(m, 5000, QString::fromUtf16(c.text));
        EXPECT_EQ(d.link.Kind, c.kind) << c.name;
        // QString compares null and empty strings as equal, so the rows without a link accept
        // either.
        EXPECT_EQ(d.link.Text, QString::fromUtf16(c.link)) << c.name;
        EXPECT_EQ(d.link.X, c.x) << c.name;
        EXPECT_EQ(d.link.Y, c.y) << c.name;
        // The pane is 5000 wide and the texts hold no line breaks, so each comes back exactly as
        // it was given.
        EXPECT_EQ(joined(d.layout), QString::fromUtf16(c.text)) << c.name;
    }
}

TEST(MessageDrawing, TheStartIsRoundedToWholeTwips) {
    class HalfMetrics final : public TextMetrics {
    public:
        // A fractional width per character, so that positions come out between whole twips.
        double textWidth(QStringView t) const override { return 90.6 * static_cast<double>(t.size()); }
        double textHeight(QStringView) const override { return 240.4; }
    } m;
    // The link fits behind "j " on the second line: 181.2 + 7 × 90.6 = 815.4, which is below 1000
    // - 100.
    const MessageDrawing d = composeMessage(m, 1000, QStringLiteral("abcdefghij <<1,2>>"));
    // Nine characters fill the first line (9 × 90.6 = 815.4; the tenth would reach 906); the
    // second line holds "j " (181.2), then the link.
    EXPECT_EQ(d.link.X, 181);
    // One line down is 240.4, stored as 240.
    EXPECT_EQ(d.link.Y, 240);
}

} // namespace
