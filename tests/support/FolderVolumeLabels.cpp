/*
 * Looks up the letter's folder and asks cardsim for its label; an unmapped letter and a missing
 * label both give nullopt.
 */
#include "FolderVolumeLabels.h"

#include "cardsim/DriveMap.h"

std::optional<QString> FolderVolumeLabels::label(char letter) const {
    const auto it = folders_.find(letter);
    if (it == folders_.end())
        return std::nullopt;
    const std::optional<std::string> l = cardsim::volumeLabel(std::filesystem::path(it->second.toStdString()));
    if (!l)
        return std::nullopt;
    return QString::fromStdString(*l);
}
