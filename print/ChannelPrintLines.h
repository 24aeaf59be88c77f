#pragma once

#include <QStringList>

class Channels;

namespace channelprint {

// The printed lines of the current channel: an empty line, the title ("【" caption "】", or
// "【全てのメッセージ】" before any channel was clicked), an empty line, then one line per message,
// oldest first: three blanks and the message's list line, built afresh from the channel view (the
// marker as last loaded, the numbers as in the list).
QStringList PrintedLines(const Channels& channels);

} // namespace channelprint
