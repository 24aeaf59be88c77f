#pragma once

// Drive letters D to I mapped to folders, standing in for the system's drives on machines without
// them: "E=/home/u/card;F=/media/u/stick" (the VORLIX_DRIVES environment variable).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cardsim {

using DriveMap = std::map<char, std::filesystem::path>;

// Parses "E=/path;F=/other". Letters are taken in upper case; entries that are not a letter D to I,
// an equals sign and a non-empty path are ignored.
DriveMap parseDriveMap(std::string_view text);

// The drive map of the VORLIX_DRIVES environment variable (empty when unset).
DriveMap driveMapFromEnvironment();

// The volume label of a mapped folder: the label of the mounted filesystem when the folder is the
// root of a labelled volume, otherwise the first line of its label file (.volumelabel); nothing when
// neither can be read.
std::optional<std::string> volumeLabel(const std::filesystem::path& folder);

// The label of the filesystem mounted at `folder`, from a mount table in the form of
// /proc/self/mountinfo and a folder of label links in the form of /dev/disk/by-label (whose names
// write unsafe bytes as \xNN). Nothing when `folder` is not the root of a mounted filesystem or the
// filesystem has no label.
std::optional<std::string> mountedVolumeLabel(const std::filesystem::path& folder, std::string_view mountInfo,
                                              const std::filesystem::path& byLabelFolder);

// The first letter in the order D to I whose label is exactly "QVTXCARDVOL"; nothing when none.
std::optional<std::filesystem::path> findCardFolder(const DriveMap& drives);

} // namespace cardsim
