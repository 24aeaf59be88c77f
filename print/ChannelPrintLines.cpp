/*
 * Builds the text to print from the channel's current view at every call. With two messages the
 * result has five lines, with none just the three of the heading.
 */
#include "print/ChannelPrintLines.h"

#include "channels/Channels.h"
#include "channels/MessageList.h"

namespace channelprint {

QStringList PrintedLines(const Channels& channels) {
    QStringList lines;
    lines << QString();
    if (channels.CurrentChannelCaption.isEmpty())
        lines << QStringLiteral("【全てのメッセージ】");
    else
        lines << u'【' + channels.CurrentChannelCaption + u'】';
    lines << QString();
    for (const QString& line : listline::build(channels.ChannelView, channels.ChannelViewCount))
        lines << QStringLiteral("   ") + line;
    return lines;
}

} // namespace channelprint
