#include "SimCardRig.h"
#include "channels/Channels.h"
#include "displays/ExternalDisplays.h"
#include "displays/PanelLayout.h"
#include "displays/ScrollBoard.h"
#include "settings/Settings.h"
#include "viewer/TextMetrics.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// A current channel set by hand, the settings, and a message list of a given number of lines.
struct Feed {
    SimCardRig card;
    QSettings store{card.dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{store};
    Channels channels{card.store, card.clock};
    int listLines = 0;
    ExternalDisplays displays{channels, settings, [this] { return listLines; }};

    // The channel's messages, newest first, padded with blanks as the card's records are.
    void setChannel(const QStringList& texts) {
        for (qsizetype i = 0; i < texts.size(); ++i)
            channels.ChannelView[static_cast<size_t>(i)].Text =
                texts[i].leftJustified(MessageRecord::kTextLength, u' ');
        channels.ChannelViewCount = static_cast<qint16>(texts.size());
        listLines = static_cast<int>(texts.size());
    }
};

QStringList numbered(int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QStringLiteral("  m%1 ").arg(i);
    return texts;
}

TEST(DisplayFeed, TakesTheChannelNewestFirstAndCountsTheCycle) {
    const struct {
        const char* name;
        int messages;
        int listLines; // -1: one line per message
        qint16 msgNum;
        qint16 displayCount;
        int filled; // positions 1 to filled hold m0, m1, ...
    } cases[] = {
        {"3 messages, MsgNum 10", 3, -1, 10, 3, 3},
        {"25 messages, MsgNum 10", 25, -1, 10, 10, 25},
        {"MsgNum 0", 3, -1, 0, 0, 3},
        {"negative MsgNum", 3, -1, -5, -5, 3},
        {"an empty channel", 0, -1, 10, 0, 0},
        {"a full table: record 410 has no place", 411, -1, 500, 410, 410},
        {"positions after the list's last line are emptied", 3, 2, 10, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed f;
        f.setChannel(numbered(c.messages));
        if (c.listLines >= 0)
            f.listLines = c.listLines;
        f.settings.MsgNum = c.msgNum;
        for (QString& text : f.displays.DisplayFeed)
            text = QStringLiteral("stale");

        f.displays.BuildDisplayFeed();
        EXPECT_EQ(f.displays.DisplayCount(), c.displayCount);
        EXPECT_EQ(f.displays.DisplayFeed[0], u"stale"); // never used
        for (int i = 1; i <= c.filled; ++i)
            ASSERT_EQ(f.displays.DisplayFeed[static_cast<size_t>(i)], QStringLiteral("m%1").arg(i - 1)) << i;
        for (int i = c.filled + 1; i <= 399; ++i)
            ASSERT_TRUE(f.displays.DisplayFeed[static_cast<size_t>(i)].isEmpty()) << i;
        // 400 to 410 are left as they were unless a message was copied there.
        for (int i = std::max(c.filled + 1, 400); i <= 410; ++i)
            ASSERT_EQ(f.displays.DisplayFeed[static_cast<size_t>(i)], u"stale") << i;
        EXPECT_TRUE(f.displays.feedText(411).isEmpty());
    }
}

TEST(DisplayFeed, TrimsOnlyTheBlanksAroundTheText) {
    Feed f;
    f.setChannel(
        {QStringLiteral("  明日 １０時  "), QStringLiteral("\u3000全角\u3000"), QStringLiteral("   ")});
    f.displays.BuildDisplayFeed();
    EXPECT_EQ(f.displays.DisplayFeed[1], u"明日 １０時");
    EXPECT_EQ(f.displays.DisplayFeed[2], u"\u3000全角\u3000"); // the full-width blank is text
    EXPECT_EQ(f.displays.DisplayFeed[3], u"");
}

TEST(DisplaySettings, ColourAndSpeed) {
    const struct {
        const char* color;
        std::optional<quint32> literal;
    } colours[] = {
        {"RED", 0x000000FFu},  {"BLUE", 0x00FFFF00u},   {"GREEN", 0x0000FF00u},
        {"red", std::nullopt}, {"small", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : colours)
        EXPECT_EQ(ExternalDisplays::textColor(QString::fromLatin1(c.color)), c.literal) << c.color;

    const struct {
        qint16 mediumInterval;
        int board;
        int panel;
    } speeds[] = {{0, 101, 6060}, {50, 51, 3060}, {84, 17, 1020}, {85, 16, 960},
                  {86, 16, 900}, {100, 16, 60},   {-20, 101, 6060}, {250, 16, 60}};
    for (const auto& s : speeds) {
        EXPECT_EQ(ExternalDisplays::boardInterval(s.mediumInterval), s.board) << s.mediumInterval;
        EXPECT_EQ(ExternalDisplays::panelInterval(s.mediumInterval), s.panel) << s.mediumInterval;
    }
}

// Half-width characters 150 twips wide, full-width ones 300, lines 200 high.
struct FixedMetrics final : TextMetrics {
    double textWidth(QStringView text) const override {
        double w = 0;
        for (QChar c : text)
            w += c.unicode() < 0x100 ? 150 : 300;
        return w;
    }
    double textHeight(QStringView text) const override { return 200.0 * (text.count(u'\n') + 1); }
};

TEST(ScrollBoard, RunsEachMessageThroughAndRestartsAfterTwoQuietTicks) {
    Feed f;
    f.setChannel({QStringLiteral("ab"), QStringLiteral("  ")}); // the older one is only blanks
    FixedMetrics metrics;
    ScrollBoard board(f.displays, metrics, ScrollBoard::Design{160, 60});
    const double window = 240;
    board.load(window);
    EXPECT_EQ(f.displays.FeedIndex, 1);
    EXPECT_EQ(board.surface().left, 240);
    EXPECT_EQ(board.surface().top, 160);
    EXPECT_EQ(board.surface().width, 300);
    EXPECT_EQ(board.surface().height, 200);

    using T = ScrollBoard::Tick;
    const struct {
        T tick;
        int feedIndex;
        double left;
        double width;
    } ticks[] = {
        // "ab", 300 wide, from the right edge until it has left at the left edge.
        {T::Moved, 1, 180, 300},
        {T::Moved, 1, 120, 300},
        {T::Moved, 1, 60, 300},
        {T::Moved, 1, 0, 300},
        {T::Moved, 1, -60, 300},
        {T::Moved, 1, -120, 300},
        {T::Moved, 1, -180, 300},
        {T::Moved, 1, -240, 300},
        {T::Moved, 1, -300, 300},
        // The empty message: width 0, it travels until its left edge reaches 0.
        {T::Started, 2, 240, 0},
        {T::Moved, 2, 180, 0},
        {T::Moved, 2, 120, 0},
        {T::Moved, 2, 60, 0},
        {T::Moved, 2, 0, 0},
        // The position after the cycle, never moved; then the feed rebuilt from the channel as it
        // is now, from the start.
        {T::Started, 3, 240, 0},
        {T::Started, 1, 240, 450},
        {T::Moved, 1, 180, 450},
    };
    for (size_t i = 0; i < std::size(ticks); ++i) {
        if (i == 2) // a channel change shows from the next cycle on
            f.channels.ChannelView[0].Text = QStringLiteral("abc");
        EXPECT_EQ(board.tick(window), ticks[i].tick) << i;
        EXPECT_EQ(f.displays.FeedIndex, ticks[i].feedIndex) << i;
        EXPECT_EQ(board.surface().left, ticks[i].left) << i;
        EXPECT_EQ(board.surface().width, ticks[i].width) << i;
    }
    EXPECT_EQ(board.text(), u"abc");
}

TEST(ScrollBoard, WithNoCycleNothingMovesIntoView) {
    Feed f;
    f.setChannel({QStringLiteral("ab")});
    f.settings.MsgNum = 0;
    FixedMetrics metrics;
    ScrollBoard board(f.displays, metrics, ScrollBoard::Design{160, 60});
    board.load(240);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(board.tick(240), ScrollBoard::Tick::Started);
        EXPECT_EQ(board.surface().left, 240);
    }
}

TEST(ScrollBoard, SmallBoardStandsAboveTheScreensBottom) {
    const struct {
        double screenWidth, screenHeight, heightBefore, top;
    } cases[] = {
        {19200, 15360, 345, 14515}, // 1280 x 1024 pixels: the lower edge 55 twips below the screen
        {12000, 9000, 345, 8155},
        {12000, 9000, 600, 7900}, // the top follows the height the window had before
    };
    for (const auto& c : cases) {
        const ScrollBoard::Surface p =
            ScrollBoard::smallBoardPlacement(c.screenWidth, c.screenHeight, c.heightBefore);
        EXPECT_EQ(p.left, 0);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.width, c.screenWidth);
        EXPECT_EQ(p.height, 900);
    }
}

TEST(PanelLayout, BreaksWhereACharacterWouldReachTheWidthLess100) {
    FixedMetrics metrics;
    const struct {
        const char16_t* text;
        std::vector<std::pair<double, double>> places;
    } cases[] = {
        // 1000 wide: the third full-width character would end exactly at 900, so it starts line 2.
        {u"ＡＡＡ", {{0, 0}, {300, 0}, {0, 200}}},
        // A half-width one still fits before the edge; the full-width one after it does not.
        {u"ＡＡaＡ", {{0, 0}, {300, 0}, {600, 0}, {0, 200}}},
        {u"aaaaaＡ", {{0, 0}, {150, 0}, {300, 0}, {450, 0}, {600, 0}, {0, 200}}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        const MessageLayout layout = PanelLayout(metrics, 1000, QString::fromUtf16(c.text));
        std::vector<std::pair<double, double>> places;
        for (const TextPiece& p : layout.pieces)
            places.emplace_back(p.x, p.y);
        EXPECT_EQ(places, c.places) << QString::fromUtf16(c.text).toStdString();
        EXPECT_FALSE(layout.hasLink);
    }
}

} // namespace
