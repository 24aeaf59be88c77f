#pragma once

// Drive letters D to I mapped to folders, standing in for the system's drives on machines without
// them: "E=/home/u/card;F=/media/u/stick" (the VORLIX_DRIVES environment variable).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One line of a mount table in the form of /proc/self/mountinfo, its paths unescaped.
struct MountEntry {
    std::string device; // major:minor
    std::string root;   // the folder of the filesystem mounted here ("/": all of it)
    std::filesystem::path mountPoint;
    std::string type;
    std::string source;
};
std::vector<MountEntry> parseMountInfo(std::string_view mountInfo);

// The mount points of a mount table whose volume carries `label`, in the table's order: the
// filesystem's label where `byLabelFolder` names it, otherwise the first line of the .volumelabel
// file in the mount point. The kernel's own filesystems and those of other machines are not looked
// at (a label file on a network share could keep the start waiting).
std::vector<std::filesystem::path> labelledMounts(std::string_view mountInfo,
                                                  const std::filesystem::path& byLabelFolder,
                                                  std::string_view label);

// The first letter in the order D to I whose label is exactly "QVTXCARDVOL"; nothing when none.
std::optional<std::filesystem::path> findCardFolder(const DriveMap& drives);

} // namespace cardsim
