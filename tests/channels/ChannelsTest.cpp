#include "channels/Channels.h"
#include "CardImageBuilder.h"
#include "SimCardRig.h"
#include "channels/ChannelNodes.h"
#include "text/Cp932.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The message numbers of the channel view, in view order.
std::vector<qint32> viewOf(const Channels& channels) {
    std::vector<qint32> numbers;
    for (int p = 0; p < channels.ChannelViewCount; ++p)
        numbers.push_back(channels.ChannelView[static_cast<size_t>(p)].MessageNumber);
    return numbers;
}

// A small card, newest first: every call type, every kind of state byte, the days around the fake
// clock's default day (20 December 2026) and around the turn of 2000, and texts that differ only in
// case, width or kana.
struct SmallCard {
    struct Row {
        qint32 number;
        quint8 state;
        char call;
        quint8 year; // years since 1996
        quint8 month, day;
        const char16_t* text;
    };
    static constexpr Row kRows[] = {
        {12, 0x00, 'A', 30, 12, 20, u"アイウ ABC"}, {11, 0x80, 'B', 30, 12, 20, u"ｱｲｳ abc"},
        {10, 0x40, 'C', 30, 12, 19, u"会議は３時"}, {9, 0xC0, 'A', 30, 12, 18, u"会議は3時"},
        {8, 0x01, 'B', 30, 12, 17, u"山田　太郎"},  {7, 0x80, 'C', 4, 1, 1, u"Y2K"},
        {6, 0x80, 'A', 3, 12, 31, u"1999"},         {5, 0x00, 'B', 3, 12, 30, u"1999 second"},
    };

    SimCardRig rig;
    Channels channels{rig.store, rig.clock};

    SmallCard() {
        CardImageBuilder b;
        for (const Row& r : kRows) {
            CardImageBuilder::Message m;
            m.number = r.number;
            m.state = r.state;
            m.callType = r.call;
            m.year = r.year;
            m.month = r.month;
            m.day = r.day;
            m.text = cp932::encode(QString::fromUtf16(r.text)).bytes;
            b.add(m);
        }
        rig.store.loadFromBytes(b.build());
    }

    std::vector<qint32> view() const { return viewOf(channels); }
};

using Numbers = std::vector<qint32>;
const Numbers kAll{12, 11, 10, 9, 8, 7, 6, 5};

TEST(ChannelFilters, CallTypes) {
    SmallCard card;
    const struct {
        qint16 code;
        Numbers expected;
    } cases[] = {{65, {12, 9, 6}}, {66, {11, 8, 5}}, {67, {10, 7}}, {68, {}}};
    for (const auto& c : cases) {
        card.channels.FilterByCall(c.code);
        EXPECT_EQ(card.view(), c.expected) << c.code;
    }
}

TEST(ChannelFilters, States) {
    SmallCard card;
    // 0x01 is no state of the card's: it lists as read. 0x40 is protected, not unread.
    const struct {
        const char* key;
        Numbers expected;
    } cases[] = {{"UNREAD", {12, 5}}, {"READ", {11, 8, 7, 6}}, {"PRESERVE", {10, 9}}};
    for (const auto& c : cases) {
        card.channels.FilterByState(QString::fromUtf8(c.key));
        EXPECT_EQ(card.view(), c.expected) << c.key;
    }
    const struct {
        quint8 state;
        int cls;
    } classes[] = {{0x00, 1}, {0x80, 2}, {0x40, 3}, {0xC0, 3}, {0x01, 2}, {0xFF, 2}, {0x41, 2}};
    for (const auto& c : classes)
        EXPECT_EQ(Channels::ClassifyState(c.state), c.cls) << int(c.state);
}

TEST(ChannelFilters, DaysAreTakenFromTheClockAtEachRun) {
    SmallCard card;
    const struct {
        QDateTime now;
        const char* key;
        Numbers expected;
    } cases[] = {
        // Pages of 2026 have the year byte 30: their two-digit year text would be 126.
        {QDateTime(QDate(2026, 12, 20), QTime(10, 30)), "TODAY", {12, 11}},
        {QDateTime(QDate(2026, 12, 20), QTime(10, 30)), "YESTERDAY", {10}},
        {QDateTime(QDate(2026, 12, 20), QTime(10, 30)), "2DAYSAGO", {9}},
        // Just before and at midnight.
        {QDateTime(QDate(2026, 12, 20), QTime(23, 59, 59, 999)), "TODAY", {12, 11}},
        {QDateTime(QDate(2026, 12, 21), QTime(0, 0)), "TODAY", {}},
        {QDateTime(QDate(2026, 12, 21), QTime(0, 0)), "YESTERDAY", {12, 11}},
        {QDateTime(QDate(2026, 12, 21), QTime(0, 0)), "2DAYSAGO", {10}},
        // The turn of the year 2000: year bytes 3 and 4.
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "TODAY", {7}},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "YESTERDAY", {6}},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "2DAYSAGO", {5}},
        {QDateTime(QDate(2000, 1, 2), QTime(8, 0)), "YESTERDAY", {7}},
        {QDateTime(QDate(2000, 1, 2), QTime(8, 0)), "2DAYSAGO", {6}},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59)), "TODAY", {6}},
        // The same day of another year is another day.
        {QDateTime(QDate(2025, 12, 20), QTime(12, 0)), "TODAY", {}},
    };
    for (const auto& c : cases) {
        card.rig.clock.set(c.now);
        card.channels.FilterByDate(QString::fromUtf8(c.key));
        EXPECT_EQ(card.view(), c.expected) << c.key << " at " << c.now.toString(Qt::ISODate).toStdString();
    }
}

TEST(ChannelFilters, KeywordsMatchExactly) {
    SmallCard card;
    const struct {
        const char16_t* keyword;
        Numbers expected;
    } cases[] = {
        {u"アイ", {12}}, // full-width katakana
        {u"ｱｲ", {11}},   // half-width katakana
        {u"ABC", {12}},  // case counts
        {u"abc", {11}},
        {u"Ａ", {}},   // full-width letter
        {u"３", {10}}, // full-width digit
        {u"3", {9}},
        {u"1999", {6, 5}},
        {u"  ABC  ", {12}},         // ASCII blanks around are trimmed
        {u"\u3000ABC\u3000", {12}}, // so are full-width blanks
        {u" \u3000 ABC", {12}},
        {u"山田　太郎", {8}}, // a full-width blank inside stays
        {u"山田太郎", {}},
        {u"山田 太郎", {}},
        {u"", kAll},
        {u"   ", kAll},
        {u"\u3000", kAll},
        {u"ｶﾞ", {}},
    };
    for (const auto& c : cases) {
        const QString keyword = QString::fromUtf16(c.keyword);
        card.channels.FilterByKeyword(keyword);
        EXPECT_EQ(card.view(), c.expected) << keyword.toStdString();
    }
}

// Input methods here type the wave dash as 〜 (U+301C) and the minus as − (U+2212); the card holds
// the same JIS characters, read as ～ and －. A keyword typed either way finds them.
TEST(ChannelFilters, AKeywordTypedWithTheJisFormsFindsTheCardsCharacters) {
    SimCardRig rig;
    Channels channels{rig.store, rig.clock};
    CardImageBuilder b;
    const char16_t* texts[] = {u"受付 9時～17時", u"気温 －3℃", u"9時~17時"};
    qint32 number = 3;
    for (const char16_t* text : texts) {
        CardImageBuilder::Message m;
        m.number = number--;
        m.text = cp932::encode(QString::fromUtf16(text)).bytes;
        b.add(m);
    }
    rig.store.loadFromBytes(b.build());
    const struct {
        const char16_t* keyword;
        Numbers expected;
    } cases[] = {
        {u"9時〜17時", {3}}, {u"9時～17時", {3}}, {u"〜", {3}}, {u"−3", {2}}, {u"-3", {}},
        {u"~", {1}},         {u"café", {}},
    };
    for (const auto& c : cases) {
        const QString keyword = QString::fromUtf16(c.keyword);
        channels.FilterByKeyword(keyword);
        EXPECT_EQ(viewOf(channels), c.expected) << keyword.toStdString();
    }
}

TEST(ChannelFilters, KeywordMatchingSeesTheWholePaddedField) {
    // The text field is 101 characters with its padding: a keyword may reach into the blanks.
    const QString text = QStringLiteral("abc").leftJustified(101, u' ');
    EXPECT_TRUE(Channels::KeywordMatches(text, QStringLiteral("c  ")));
    EXPECT_TRUE(Channels::KeywordMatches(text, QString()));
    EXPECT_FALSE(Channels::KeywordMatches(text, QStringLiteral("C")));
}

TEST(ChannelFilters, EveryRunSetsTheTotal) {
    SmallCard card;
    QSignalSpy spy(&card.channels, &Channels::channelTotalChanged);
    EXPECT_TRUE(card.channels.ChannelTotalText.isEmpty());
    card.channels.FilterByKeyword(QString());
    EXPECT_EQ(card.channels.ChannelTotalText, QStringLiteral("このチャネルのメッセージ総数は 8件です。"));
    card.channels.FilterByKeyword(QStringLiteral("no such text"));
    EXPECT_EQ(card.channels.ChannelViewCount, 0);
    EXPECT_EQ(card.channels.ChannelTotalText, QStringLiteral("このチャネルのメッセージ総数は 0件です。"));
    card.channels.FilterByState(QStringLiteral("READ"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("このチャネルのメッセージ総数は 4件です。"));
    EXPECT_EQ(Channels::totalText(12), QStringLiteral("このチャネルのメッセージ総数は 12件です。"));
}

TEST(ChannelFilters, TheViewHoldsWholeCopiesOfTheRecords) {
    SmallCard card;
    card.channels.FilterByCall(67);
    ASSERT_EQ(card.channels.ChannelViewCount, 2);
    const MessageRecord& r = card.channels.ChannelView[1];
    EXPECT_EQ(r.MessageNumber, 7);
    EXPECT_EQ(r.Year, 4);
    EXPECT_EQ(r.CallType, 'C');
    EXPECT_EQ(r.Text, QStringLiteral("Y2K").leftJustified(101, u' '));
    EXPECT_EQ(card.channels.ChannelView.size(), 411u);
}

// Channel clicks and refreshes read the card again each time.
struct CardChannels {
    SimCardRig rig;
    Channels channels{rig.store, rig.clock};

    // The view once the card queue has reported the reading.
    std::vector<qint32> view() {
        EXPECT_TRUE(rig.settle());
        return viewOf(channels);
    }
};

TEST(ChannelSelection, AClickReadsTheCardAndRunsTheKeysFilter) {
    CardChannels c;
    const auto n = c.rig.receive({{QStringLiteral("one"), 0x80, 'A'}, {QStringLiteral("two"), 0x00, 'B'}});
    EXPECT_EQ(c.channels.SelectChannel(QStringLiteral("BCALL"), QStringLiteral("Bｺｰﾙ")),
              Channels::Outcome::Listed);
    EXPECT_EQ(c.view(), (Numbers{n[1]}));
    EXPECT_EQ(c.channels.CurrentChannelKey, QStringLiteral("BCALL"));
    EXPECT_EQ(c.channels.CurrentChannelCaption, QStringLiteral("Bｺｰﾙ"));
    EXPECT_EQ(c.rig.commands(), std::vector<std::string>{kRefresh}); // the reading's refresh

    // A page arrives; the same click lists it.
    const auto m = c.rig.receive({{QStringLiteral("three"), 0x00, 'B'}});
    c.channels.SelectChannel(QStringLiteral("BCALL"), QStringLiteral("Bｺｰﾙ"));
    EXPECT_EQ(c.view(), (Numbers{m[0], n[1]}));

    // A favourite's keyword and the top node's empty key run the keyword filter.
    c.channels.SelectChannel(QStringLiteral("tw"), QStringLiteral("name"));
    EXPECT_EQ(c.view(), (Numbers{n[1]}));
    c.channels.SelectChannel(QString(), QStringLiteral("全てのﾒｯｾｰｼﾞ"));
    EXPECT_EQ(c.view(), (Numbers{m[0], n[1], n[0]}));
}

TEST(ChannelSelection, AGroupHeadingChangesOnlyTheCurrentKey) {
    CardChannels c;
    const auto n = c.rig.receive({{QStringLiteral("one"), 0x80, 'A'}, {QStringLiteral("two"), 0x00, 'B'}});
    c.channels.SelectChannel(QStringLiteral("ACALL"), QStringLiteral("Aｺｰﾙ"));
    ASSERT_TRUE(c.rig.settle());
    const QString total = c.channels.ChannelTotalText;
    for (const char* group : {"NONE1", "NONE2", "NONE3", "NONE4"}) {
        QSignalSpy spy(&c.channels, &Channels::channelTotalChanged);
        c.rig.clearLog();
        EXPECT_EQ(c.channels.SelectChannel(QString::fromUtf8(group), QStringLiteral("heading")),
                  Channels::Outcome::Unchanged);
        ASSERT_TRUE(c.rig.settle());
        EXPECT_EQ(c.rig.commands(), std::vector<std::string>{kRefresh}) << group; // the table is reread
        EXPECT_EQ(c.channels.CurrentChannelKey, QString::fromUtf8(group));
        EXPECT_EQ(c.view(), (Numbers{n[0]}));
        EXPECT_EQ(c.channels.ChannelTotalText, total);
        EXPECT_EQ(spy.count(), 0);
    }
    // A refresh while a heading is current keeps the old view too.
    c.rig.receive({{QStringLiteral("three"), 0x00, 'A'}});
    ASSERT_TRUE(c.channels.RefreshChannel());
    EXPECT_EQ(c.view(), (Numbers{n[0]}));
}

TEST(ChannelSelection, RefreshAndSearchKeepTheCurrentChannel) {
    CardChannels c;
    const auto n = c.rig.receive({{QStringLiteral("apple"), 0x00, 'A'},
                                  {QStringLiteral("banana"), 0x80, 'A'},
                                  {QStringLiteral("cherry"), 0x80, 'B'}});
    // At start-up the key is empty: every message.
    ASSERT_TRUE(c.channels.RefreshChannel());
    EXPECT_EQ(c.view(), (Numbers{n[2], n[1], n[0]}));
    EXPECT_TRUE(c.channels.CurrentChannelKey.isEmpty());

    c.channels.SelectChannel(QStringLiteral("READ"), QStringLiteral("既読ﾒｯｾｰｼﾞ"));
    ASSERT_TRUE(c.rig.settle());
    ASSERT_TRUE(c.channels.SearchKeyword(QStringLiteral(" apple ")));
    EXPECT_EQ(c.view(), (Numbers{n[0]}));
    EXPECT_EQ(c.channels.CurrentChannelKey, QStringLiteral("READ"));
    EXPECT_EQ(c.channels.CurrentChannelCaption, QStringLiteral("既読ﾒｯｾｰｼﾞ"));
    ASSERT_TRUE(c.channels.RefreshChannel());
    EXPECT_EQ(c.view(), (Numbers{n[2], n[1]}));
}

TEST(ChannelSelection, WithoutTheCardVolumeTheProgramEnds) {
    CardChannels c;
    c.rig.drives.unmap('D');
    EXPECT_EQ(c.channels.SelectChannel(QStringLiteral("ACALL"), QStringLiteral("Aｺｰﾙ")),
              Channels::Outcome::Ended);
    EXPECT_TRUE(c.rig.end.ended());
    ASSERT_EQ(c.rig.prompts.shown.size(), 1u);
    EXPECT_EQ(c.rig.prompts.shown[0].text, QStringLiteral("ソルナートT3が装着されていません。"));
    EXPECT_FALSE(c.channels.RefreshChannel());
    EXPECT_FALSE(c.channels.SearchKeyword(QStringLiteral("x")));
}

TEST(ChannelKeys, FixedAndGroupKeys) {
    EXPECT_EQ(kFixedChannelNodes.size(), 14u);
    for (const char* key : {"", "NONE1", "ACALL", "BCALL", "CCALL", "UNREAD", "READ", "PRESERVE", "TODAY",
                            "YESTERDAY", "2DAYSAGO", "NONE4"})
        EXPECT_TRUE(channelkeys::isFixedKey(QString::fromUtf8(key))) << key;
    for (const char* key : {"acall", "NONE5", "TODAY ", "Today"})
        EXPECT_FALSE(channelkeys::isFixedKey(QString::fromUtf8(key))) << key;
    EXPECT_TRUE(channelkeys::isGroupKey(u"NONE3"));
    EXPECT_FALSE(channelkeys::isGroupKey(u""));
}

} // namespace
