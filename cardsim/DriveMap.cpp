/*
 * Finds the folder that plays the card's drive by comparing volume labels. One path goes from the
 * text of an environment variable through a map of letters to the first folder with the card's
 * label; the other walks a mount table and gathers the mount points that carry a wanted label.
 * Both ask for a label in the same order: first the filesystem's own, found by matching its device
 * against the links of a label folder, then the first line of .volumelabel. Nothing is cached
 * between calls.
 */
#include "DriveMap.h"

#include "FileBytes.h"
#include "SimCard.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace cardsim {

namespace fs = std::filesystem;

namespace {

// A file beyond the reader's default bound of 1024 * 1024 bytes gives nothing, just as a missing
// one does.
std::optional<std::string> readTextFile(const fs::path& file) {
    return readFileBytes<std::string>(file);
}

// The words of a line, between blanks, tabs and the other white space of the C locale.
std::vector<std::string_view> wordsOf(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    std::vector<std::string_view> words;
    // Each search starts at the next non-blank, so a run of blanks yields no empty word and a
    // blank line yields an empty list. The words are views into the caller's text and must not
    // outlive it.
    std::size_t at = line.find_first_not_of(kBlanks);
    while (at != std::string_view::npos) {
        const std::size_t end = line.find_first_of(kBlanks, at);
        words.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? end : line.find_first_not_of(kBlanks, end);
    }
    return words;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The names of /dev/disk/by-label write bytes that are not safe in a file name (blanks, slashes) as
// \xNN.
std::string unescapeLabelName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Both digits are tested before either is used, since hexDigit gives -1 for any other
        // character. In "A\x20B" the escape is 2 * 16 + 0 = 32, a blank; an incomplete escape is
        // copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigit(name[i + 2]) >= 0 &&
            hexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(name[i + 2]) * 16 + hexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The mount table writes blanks, tabs, line ends and backslashes in paths as \NNN (octal).
std::string unescapeMountPath(std::string_view path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The first digit stops at 3 so that the value fits in a byte: \377 is 3 * 64 + 7 * 8 + 7
        // = 255, and \040 is 4 * 8 = 32, a blank.
        if (path[i] == '\\' && i + 3 < path.size() && path[i + 1] >= '0' && path[i + 1] <= '3' &&
            path[i + 2] >= '0' && path[i + 2] <= '7' && path[i + 3] >= '0' && path[i + 3] <= '7') {
            out +=
                static_cast<char>((path[i + 1] - '0') * 64 + (path[i + 2] - '0') * 8 + (path[i + 3] - '0'));
            i += 3;
        } else {
            out += path[i];
        }
    }
    return out;
}

fs::path canonicalOrEmpty(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? fs::path() : c;
}

// The mount whose mount point is `folder` and whose root is the root of its filesystem; the last
// such line wins, since a later mount hides an earlier one on the same point.
std::optional<MountEntry> findMount(const fs::path& folder, std::string_view mountInfo) {
    std::optional<MountEntry> found;
    for (MountEntry& m : parseMountInfo(mountInfo))
        if (m.root == "/" && m.mountPoint == folder)
            found = std::move(m);
    return found;
}

bool sameDevice(const fs::path& labelLink, const MountEntry& mount) {
#ifndef _WIN32
    // A device of "8:17" is read as major 8 and minor 17. stat follows the label link to the
    // device node, so st_rdev is the number of the device itself and can be compared with that
    // pair.
    struct stat st {};
    unsigned major = 0, minor = 0;
    const char* const begin = mount.device.data();
    const char* const end = begin + mount.device.size();
    const auto [afterMajor, majorError] = std::from_chars(begin, end, major);
    const bool numbers = majorError == std::errc() && afterMajor != end && *afterMajor == ':' &&
                         std::from_chars(afterMajor + 1, end, minor).ec == std::errc();
    if (numbers && ::stat(labelLink.c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
        st.st_rdev == makedev(major, minor))
        return true;
#endif
    // Some filesystems, btrfs among them, show a device number in the mount table that is not
    // their block device's, so the source path is compared as well. A source such as "tmpfs" is no
    // path and cannot match.
    if (mount.source.empty() || mount.source.front() != '/')
        return false;
    const fs::path target = canonicalOrEmpty(labelLink);
    // Two paths that both fail to resolve come back empty and would compare equal, hence the test
    // for an empty target.
    return !target.empty() && target == canonicalOrEmpty(mount.source);
}

// Filesystems whose roots are never a card: the kernel's own, and those of other machines, where
// looking for a label file could wait on the network (or, for autofs, mount something).
bool neverACard(std::string_view type) {
    static constexpr std::string_view kTypes[] = {
        "proc",    "sysfs",     "devpts",     "devtmpfs", "cgroup",    "cgroup2",    "mqueue",   "debugfs",
        "tracefs", "securityfs", "pstore",    "bpf",      "configfs",  "fusectl",    "hugetlbfs", "autofs",
        "binfmt_misc", "efivarfs", "nsfs",    "rpc_pipefs", "selinuxfs", "nfs",      "nfs4",     "cifs",
        "smb3",    "smbfs",     "ncpfs",      "afs",      "ceph",      "glusterfs",  "9p",       "davfs",
        "overlay", "squashfs"};
    // Types are compared whole, and "fuseblk" matches neither this table nor the "fuse." prefix,
    // so a FUSE filesystem on a local block device is still looked at.
    for (std::string_view t : kTypes)
        if (type == t)
            return true;
    // FUSE filesystems other than those on a local block device (sshfs, rclone, ...) are remote.
    return type.starts_with("fuse.") || type == "fuse";
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view mountInfo) {
    std::vector<MountEntry> entries;
    while (!mountInfo.empty()) {
        const std::size_t lineEnd = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, lineEnd);
        mountInfo = lineEnd == std::string_view::npos ? std::string_view() : mountInfo.substr(lineEnd + 1);
        const std::vector<std::string_view> f = wordsOf(line);
        // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source, ...
        std::size_t dash = 6;
        // The number of optional fields varies, so the "-" that ends them has to be searched for.
        // In "40 25 8:17 / /mnt/card rw - vfat /dev/sdb1 rw" it is word 6, counted from 0, which
        // makes word 7 the type and word 8 the source.
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        if (f.size() < 5 || dash + 2 >= f.size())
            continue;
        // Unescaping comes after the split into words: a blank in a path is still \040 until here
        // and cannot cut the path in two.
        entries.push_back(MountEntry{std::string(f[2]), unescapeMountPath(f[3]), fs::path(unescapeMountPath(f[4])),
                                     unescapeMountPath(f[dash + 1]), unescapeMountPath(f[dash + 2])});
    }
    return entries;
}

std::vector<fs::path> labelledMounts(std::string_view mountInfo, const fs::path& byLabelFolder,
                                     std::string_view label) {
    std::vector<fs::path> found;
    const std::vector<MountEntry> entries = parseMountInfo(mountInfo);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MountEntry& m = entries[i];
        // A point mounted over again shows only its last filesystem, whose line comes later.
        const bool hidden = std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                                        [&](const MountEntry& later) { return later.mountPoint == m.mountPoint; });
        // These tests come before any look into the mount point, because merely opening a file
        // there may block or trigger a mount.
        if (hidden || neverACard(m.type) || m.mountPoint.empty() || !m.mountPoint.is_absolute())
            continue;
        // A mount of a mere subfolder, such as a bind mount, skips the filesystem's label and can
        // be recognised by its label file alone.
        std::optional<std::string> l;
        if (m.root == "/")
            l = mountedVolumeLabel(m.mountPoint, mountInfo, byLabelFolder);
        // The file is a fallback, not a second chance: a filesystem label that differs from the
        // wanted one settles the matter.
        if (!l)
            if (std::optional<std::string> text = readTextFile(m.mountPoint / ".volumelabel")) {
                std::string line = text->substr(0, text->find('\n'));
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                l = line;
            }
        if (l && *l == label)
            found.push_back(m.mountPoint);
    }
    return found;
}

DriveMap parseDriveMap(std::string_view mapping) {
    DriveMap map;
    while (!mapping.empty()) {
        const std::size_t semicolon = mapping.find(';');
        const std::string_view entry = mapping.substr(0, semicolon);
        mapping = semicolon == std::string_view::npos ? std::string_view() : mapping.substr(semicolon + 1);
        // Three characters are the least an entry can have: letter, equals sign and one byte of
        // path. "E=" is therefore passed over, and the test also keeps entry[1] within bounds.
        if (entry.size() < 3 || entry[1] != '=')
            continue;
        char letter = entry[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'D' || letter > 'I')
            continue;
        // A letter given twice keeps its first folder.
        map.emplace(letter, fs::path(std::string(entry.substr(2))));
    }
    return map;
}

DriveMap driveMapFromEnvironment() {
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    const char* mapping = std::getenv("VORLIX_DRIVES");
    return mapping ? parseDriveMap(mapping) : DriveMap();
}

std::optional<std::string> mountedVolumeLabel(const fs::path& folder, std::string_view mountInfo,
                                              const fs::path& byLabelFolder) {
    // Mount points are compared as paths, without asking the disk, so links and ".." in the
    // folder's name have to be resolved first.
    const fs::path canonical = canonicalOrEmpty(folder);
    if (canonical.empty())
        return std::nullopt;
    const std::optional<MountEntry> mount = findMount(canonical, mountInfo);
    if (!mount)
        return std::nullopt;
    std::error_code ec;
    // An error while opening or advancing ends the loop, so a missing label folder means no label
    // rather than an exception.
    for (fs::directory_iterator it(byLabelFolder, ec), end; !ec && it != end; it.increment(ec))
        if (sameDevice(it->path(), *mount))
            return unescapeLabelName(it->path().filename().string());
    return std::nullopt;
}

std::optional<std::string> volumeLabel(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
#ifndef _WIN32
    // When the table cannot be read or names no label for this folder, control falls through to
    // the label file below.
    if (const std::optional<std::string> mountInfo = readTextFile("/proc/self/mountinfo"))
        if (std::optional<std::string> label = mountedVolumeLabel(folder, *mountInfo, "/dev/disk/by-label"))
            return label;
#endif
    std::optional<std::string> text = readTextFile(folder / ".volumelabel");
    if (!text)
        return std::nullopt;
    std::string line = text->substr(0, text->find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // An empty first line gives an empty label, which is distinct from nothing: the file was there
    // and could be read.
    return line;
}

std::optional<fs::path> findCardFolder(const DriveMap& drives) {
    for (char letter = 'D'; letter <= 'I'; ++letter) {
        const auto it = drives.find(letter);
        // A folder without a readable label gives an empty optional, which never equals the wanted
        // label, so the search moves on to the next letter.
        if (it != drives.end() && volumeLabel(it->second) == std::optional<std::string>(kVolumeLabel))
            return it->second;
    }
    return std::nullopt;
}

} // namespace cardsim
