#include "displays/ExternalDisplays.h"

#include "channels/Channels.h"
#include "platform/Logging.h"
#include "settings/Settings.h"
#include "text/Blanks.h"

#include <algorithm>

ExternalDisplays::ExternalDisplays(const Channels& channels, const Settings& settings,
                                   std::function<int()> listLineCount)
    : channels_(channels), settings_(settings), listLineCount_(std::move(listLineCount)) {
}

void ExternalDisplays::BuildDisplayFeed() {
    // The feed holds at most 410 messages: a full table's last record has no position.
    const int copied = std::clamp<int>(channels_.ChannelViewCount, 0, kFeedSize - 1);
    for (int i = 1; i <= copied; ++i)
        DisplayFeed[static_cast<size_t>(i)] =
            trimBlanks(channels_.ChannelView[static_cast<size_t>(i - 1)].Text);
    const int lines = listLineCount_ ? listLineCount_() : 0;
    for (int i = std::max(lines + 1, 1); i <= kClearedUpTo; ++i)
        DisplayFeed[static_cast<size_t>(i)].clear();
    qCDebug(lcFeed) << "display feed:" << copied << "messages of" << channels_.CurrentChannelKey;
}

qint16 ExternalDisplays::DisplayCount() const {
    const qint16 count = std::min(channels_.ChannelViewCount, settings_.MsgNum);
    return std::min<qint16>(count, kFeedSize - 1);
}

QString ExternalDisplays::feedText(int position) const {
    if (position < 0 || position >= kFeedSize)
        return QString();
    return DisplayFeed[static_cast<size_t>(position)];
}

std::optional<quint32> ExternalDisplays::textColor(const QString& color) {
    if (color == u"RED")
        return 0x000000FFu;
    if (color == u"BLUE")
        return 0x00FFFF00u;
    if (color == u"GREEN")
        return 0x0000FF00u;
    return std::nullopt;
}

std::optional<quint32> ExternalDisplays::textColor() const {
    return textColor(settings_.Color);
}

qint16 ExternalDisplays::speed(qint16 mediumInterval) {
    return std::clamp<qint16>(mediumInterval, 0, 100);
}

// The boards were designed on a timer that never fired more often than about every 16 ms, so the
// fastest speeds (101 - speed below 16) ran at that pace: the formula stays, bounded below by one
// frame, which also keeps the text readable and the board's cost small.
int ExternalDisplays::boardInterval(qint16 mediumInterval) {
    return std::max(kShortestTick, 101 - speed(mediumInterval));
}

int ExternalDisplays::panelInterval(qint16 mediumInterval) {
    return 6060 - 60 * speed(mediumInterval);
}

int ExternalDisplays::boardInterval() const {
    return boardInterval(settings_.Medium_Interval);
}

int ExternalDisplays::panelInterval() const {
    return panelInterval(settings_.Medium_Interval);
}

std::optional<QString> ExternalDisplays::nextPanelText() {
    if (FeedIndex < DisplayCount() + 1) {
        const QString text = feedText(FeedIndex);
        ++FeedIndex;
        return text;
    }
    BuildDisplayFeed();
    FeedIndex = 1;
    return std::nullopt;
}
