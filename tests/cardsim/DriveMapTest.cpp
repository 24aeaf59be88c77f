/*
 * Checks how a card's folder is found, from drive letters mapped to folders and from the volumes
 * of a mount table. Labels come from two sources: a .volumelabel file in the folder, or a by-label
 * directory whose links point at devices. The tests build both inside temporary folders and pass
 * the mount table as text, so they do not depend on what the machine has mounted.
 */
#include "cardsim/DriveMap.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using cardsim::DriveMap;
namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders and replaces an existing file. The temporary stream closes at
// the end of its statement, so the bytes can be read back as soon as this returns.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(DriveMap, ParsesLettersDToIWithTheirFolders) {
    const struct {
        const char* mapping;
        DriveMap map;
    } cases[] = {
        {"", {}},
        {"E=/home/u/card;F=/media/u/stick", {{'E', "/home/u/card"}, {'F', "/media/u/stick"}}},
        {"d=/a;i=/b", {{'D', "/a"}, {'I', "/b"}}},
        {"C=/c;J=/j;E=;=/x;E/y;EE=/z", {}},
        {";;G=/with blank/and;semi;", {{'G', "/with blank/and"}}},
        {"H=/first;H=/second", {{'H', "/first"}}},
        {"D=relative/folder", {{'D', "relative/folder"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardsim::parseDriveMap(c.mapping), c.map) << c.mapping;
}

TEST(DriveMap, ComesFromTheEnvironment) {
    // Z lies outside D to I, so the expected map shows that the variable goes through the same
    // checks as a parsed string.
    ASSERT_TRUE(qputenv("VORLIX_DRIVES", "F=/x;Z=/y"));
    EXPECT_EQ(cardsim::driveMapFromEnvironment(), (DriveMap{{'F', "/x"}}));
    // Unsetting the variable tests the unset case and also keeps the mapping from reaching later
    // tests in this process.
    ASSERT_TRUE(qunsetenv("VORLIX_DRIVES"));
    EXPECT_TRUE(cardsim::driveMapFromEnvironment().empty());
}

TEST(VolumeLabel, IsTheFirstLineOfTheLabelFile) {
    QTemporaryDir temp;
    const fs::path root(temp.path().toStdString());
    // A label ends at the first line end, with a CR before it removed, and blanks count as part of
    // it. An empty file gives an empty label, which is not the same as no label.
    const struct {
        const char* name;
        const char* contents; // nullptr: no label file
        std::optional<std::string> label;
    } cases[] = {
        {"plain", "QVTXCARDVOL\n", "QVTXCARDVOL"},
        {"crlf", "QVTXCARDVOL\r\nsecond line\r\n", "QVTXCARDVOL"},
        {"no line end", "QVTXCARDVOL", "QVTXCARDVOL"},
        {"empty", "", ""},
        {"blanks kept", " QVTXCARDVOL ", " QVTXCARDVOL "},
        {"none", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // The folder is made even where no label file is written, so "none" tests an existing
        // folder without a label. The missing folder is tested after the loop.
        fs::create_directories(root / c.name);
        if (c.contents)
            writeFile(root / c.name / ".volumelabel", c.contents);
        EXPECT_EQ(cardsim::volumeLabel(root / c.name), c.label) << c.name;
    }
    EXPECT_EQ(cardsim::volumeLabel(root / "missing"), std::nullopt);
}

#ifndef _WIN32
class MountedLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(temp_.path().toStdString());
        fs::create_directories(root_ / "mnt" / "my card");
        fs::create_directories(root_ / "by-label");
        writeFile(root_ / "dev" / "sdb1", "");
        writeFile(root_ / "dev" / "sdc1", "");
        // The target is relative, so it resolves from the by-label folder and leads to
        // root_/dev/sdb1.
        fs::create_symlink("../dev/sdb1", root_ / "by-label" / "QVTXCARDVOL");
        // The link's name holds a backslash and x20 as four plain characters, the way a blank is
        // written in by-label names. The lookup must turn it back into a blank to give "MY STICK".
        fs::create_symlink("../dev/sdc1", root_ / "by-label" / "MY\\x20STICK");
    }

    // One line of a mount table for `mountPoint` (blanks written as \040) from `source`.
    std::string mountLine(int id, const std::string& root, const std::string& mountPoint,
                          const std::string& source) const {
        std::string escaped;
        for (char c : mountPoint)
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        // The shared:7 word is an optional field. Lines with it have one more word before the lone
        // dash than the hand-written ones without it, so the type and source have to be found from
        // the dash and not by counting from the start.
        return std::to_string(id) + " 1 8:17 " + root + " " + escaped + " rw,relatime shared:7 - vfat " +
               source + " rw\n";
    }

    QTemporaryDir temp_;
    fs::path root_;
};

TEST_F(MountedLabelTest, LabelOfTheFilesystemMountedAtTheFolder) {
    const std::string card = (root_ / "mnt" / "my card").string();
    // The stick's mount point is the parent folder of the card's, so matching by path prefix would
    // confuse the two.
    const std::string stick = (root_ / "mnt").string();
    const std::string table = "22 1 0:21 / /proc rw - proc proc rw\n" +
                              mountLine(30, "/", card, (root_ / "dev" / "sdb1").string()) +
                              mountLine(31, "/", stick, (root_ / "dev" / "sdc1").string());
    EXPECT_EQ(cardsim::mountedVolumeLabel(root_ / "mnt" / "my card", table, root_ / "by-label"),
              std::optional<std::string>("QVTXCARDVOL"));
    EXPECT_EQ(cardsim::mountedVolumeLabel(root_ / "mnt", table, root_ / "by-label"),
              std::optional<std::string>("MY STICK"));
}

TEST_F(MountedLabelTest, NoLabelUnlessTheFolderIsTheRootOfALabelledMount) {
    const std::string card = (root_ / "mnt" / "my card").string();
    const std::string sdb1 = (root_ / "dev" / "sdb1").string();
    // Each table misses one condition. The mount point must equal the folder, the mounted root
    // must be "/", and the source must be the target of a by-label link, which sdd1 is not. Of two
    // lines for one mount point the later counts, so tmpfs hides the card. The last line stops
    // before its dash and gives nothing.
    const struct {
        const char* name;
        std::string table;
    } cases[] = {
        {"not a mount point", mountLine(30, "/", (root_ / "mnt").string() + "/other", sdb1)},
        {"bind mount of a subfolder", mountLine(30, "/sub", card, sdb1)},
        {"unlabelled device", mountLine(30, "/", card, (root_ / "dev" / "sdd1").string())},
        {"later mount hides the card", mountLine(30, "/", card, sdb1) + mountLine(31, "/", card, "tmpfs")},
        {"truncated line", "30 1 8:17 / " + card + "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardsim::mountedVolumeLabel(root_ / "mnt" / "my card", c.table, root_ / "by-label"),
                  std::nullopt)
            << c.name;
}
TEST_F(MountedLabelTest, TheCardIsFoundAmongTheMountedVolumes) {
    // Mount points with a label file in their root, and one for each way a volume can be no card.
    for (const char* point : {"tmpcard", "nfs", "sshfs", "other", "over", "sub"})
        fs::create_directories(root_ / "mnt" / point);
    // "my card" gets no label file, so it can be found only through its device's link in by-label.
    for (const char* point : {"tmpcard", "nfs", "sshfs", "over", "sub"})
        writeFile(root_ / "mnt" / point / ".volumelabel", "QVTXCARDVOL\n");
    writeFile(root_ / "mnt" / "other" / ".volumelabel", "OTHER\n");
    const std::string mnt = (root_ / "mnt").string();
    const std::string sdb1 = (root_ / "dev" / "sdb1").string();
    const std::string table =
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "23 1 0:22 / /sys rw - sysfs sysfs rw\n" +
        // the card's vfat volume, named by its filesystem label; its folder has a blank
        mountLine(30, "/", mnt + "/my card", sdb1) +
        // a label file on a local filesystem
        "31 1 0:40 / " + mnt + "/tmpcard rw - tmpfs tmpfs rw\n" +
        // label files on other machines' volumes are not read
        "32 1 0:41 / " + mnt + "/nfs rw - nfs4 server:/export rw\n" +
        "33 1 0:42 / " + mnt + "/sshfs rw - fuse.sshfs u@host: rw\n" +
        "34 1 0:43 / " + mnt + "/other rw - ext4 /dev/sdd1 rw\n" +
        // a card's point mounted over by another filesystem
        "35 1 0:44 / " + mnt + "/over rw - vfat /dev/sde1 rw\n" + "36 1 0:45 / " + mnt +
        "/over rw - autofs systemd-1 rw\n" +
        // a bound subfolder carrying a label file
        "37 1 8:3 /srv/card " + mnt + "/sub rw - ext4 /dev/sda3 rw\n" + "38 1 8:17 / " + mnt + "/cut\n";
    const std::vector<fs::path> found = cardsim::labelledMounts(table, root_ / "by-label", "QVTXCARDVOL");
    // The order is that of the table. "sub" is listed although its root field is /srv/card,
    // because a label file in the mounted folder is enough there. "over" is left out because the
    // later autofs line covers it, and "cut" because its line is incomplete.
    const std::vector<fs::path> expected = {root_ / "mnt" / "my card", root_ / "mnt" / "tmpcard", root_ / "mnt" / "sub"};
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(cardsim::labelledMounts(table, root_ / "by-label", "NOSUCHLABEL").empty());
}
#endif

// The near misses come first in letter order: another label, the right one in lower case, and one
// with a character too many. A comparison that ignored case or looked only at the beginning would
// stop at E or F.
TEST(FindCardFolder, FirstLetterWithTheExactLabelWins) {
    QTemporaryDir temp;
    const fs::path root(temp.path().toStdString());
    writeFile(root / "d" / ".volumelabel", "OTHER\n");
    writeFile(root / "e" / ".volumelabel", "qvtxcardvol\n");
    writeFile(root / "f" / ".volumelabel", "QVTXCARDVOL2\n");
    // G and H both match, so the result shows that the lower letter wins. The CR before G's line
    // end must not spoil the match.
    writeFile(root / "g" / ".volumelabel", "QVTXCARDVOL\r\n");
    writeFile(root / "h" / ".volumelabel", "QVTXCARDVOL\n");

    DriveMap map{
        {'D', root / "d"}, {'E', root / "e"}, {'F', root / "f"}, {'G', root / "g"}, {'H', root / "h"}};
    EXPECT_EQ(cardsim::findCardFolder(map), std::optional<fs::path>(root / "g"));

    map.erase('G');
    EXPECT_EQ(cardsim::findCardFolder(map), std::optional<fs::path>(root / "h"));

    map.erase('H');
    // A letter whose folder does not exist is passed over and is not an error.
    map['I'] = root / "missing";
    EXPECT_EQ(cardsim::findCardFolder(map), std::nullopt);
    EXPECT_EQ(cardsim::findCardFolder({}), std::nullopt);
}

} // namespace
