/*
 * Tests a key against the group headings or the whole node table by exact comparison: "READ" is
 * fixed, "read" is not.
 */
#include "channels/ChannelNodes.h"

namespace channelkeys {

bool isGroupKey(QStringView key) {
    return key == CallGroup || key == StateGroup || key == DayGroup || key == FavoritesGroup;
}

bool isFixedKey(QStringView key) {
    for (const FixedChannelNode& node : kFixedChannelNodes)
        if (node.key == key)
            return true;
    return false;
}

} // namespace channelkeys
