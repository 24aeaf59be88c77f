#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

class Channels;
class Settings;

// What the four display windows share: the feed of texts they show, the position of the one on
// view, and the rules that turn the settings "MsgNum", "Color" and "Medium_Interval" into a
// cycle's length, a text colour and a tick interval. Only one display window is open at a time, so
// one feed and one index serve them all.
class ExternalDisplays final {
public:
    // `listLineCount` tells how many lines the message list holds now.
    ExternalDisplays(const Channels& channels, const Settings& settings, std::function<int()> listLineCount);

    static constexpr int kFeedSize = 411;    // positions 0 to 410; 0 is never used
    static constexpr int kClearedUpTo = 399; // positions 400 to 410 are never cleared

    // Position i (1 up to the channel's count, at most 410) holds the text of the channel's message
    // i - 1 without its leading and trailing blanks: position 1 is the newest message. The positions
    // after the list's last line are emptied up to 399.
    void BuildDisplayFeed();
    // How many feed positions a cycle shows: the channel's count, at most "MsgNum", and never more
    // than the 410 positions the feed has. A "MsgNum" of 0 or less leaves no cycle to show.
    qint16 DisplayCount() const;
    // The text at a feed position; a position the feed does not have (the one after a cycle of all
    // 410) holds nothing.
    QString feedText(int position) const;

    std::array<QString, kFeedSize> DisplayFeed;
    qint16 FeedIndex = 0;

    // The text colour that "Color" gives, as a colour literal &H00BBGGRR&: "RED" red, "BLUE" cyan,
    // "GREEN" green. Any other value leaves the colour the window was designed with (nothing).
    static std::optional<quint32> textColor(const QString& color);
    std::optional<quint32> textColor() const;

    // "Medium_Interval" is a speed from 0 to 100; a value outside is taken as the nearer end, so that
    // every interval stays between kShortestTick and 6060 milliseconds.
    static qint16 speed(qint16 mediumInterval);
    // The boards tick every 101 - speed ms, the panels every 6060 - 60 x speed ms, and neither more
    // often than once a frame (kShortestTick).
    static constexpr int kShortestTick = 16;
    static int boardInterval(qint16 mediumInterval);
    static int panelInterval(qint16 mediumInterval);
    int boardInterval() const;
    int panelInterval() const;

    // One tick of a flash panel: while the cycle runs, the text at FeedIndex, which then moves on;
    // once the cycle is over, the feed is built afresh, FeedIndex goes back to 1 and nothing is
    // drawn (the last message stays on view for a second interval).
    std::optional<QString> nextPanelText();

private:
    const Channels& channels_;
    const Settings& settings_;
    std::function<int()> listLineCount_;
};
