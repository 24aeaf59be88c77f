/*
 * Asks for the labels in letter order and stops at the first exact match.
 */
#include "platform/VolumeLabels.h"

char findCardDrive(const VolumeLabels& labels) {
    for (char letter = 'D'; letter <= 'I'; ++letter) {
        const std::optional<QString> l = labels.label(letter);
        if (l && *l == QLatin1StringView(kCardVolumeLabel))
            return letter;
    }
    return 0;
}
