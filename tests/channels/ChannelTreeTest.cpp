/*
 * Builds the channel tree in a real QTreeWidget and compares it with an expected list. Each case
 * puts chosen bytes in index.dat, or leaves the file out, runs the build, and flattens the widget
 * into rows of depth, caption, key, picture and index. Those rows must equal the fixed nodes
 * followed by the favourites that the file should yield. The tests also watch what a build leaves
 * behind: the file, the favourites table, the selection and which nodes are open.
 */
#include "channels/ChannelTree.h"
#include "QtPrinting.h"
#include "channels/Favorites.h"
#include "text/Cp932.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

struct Node {
    int depth;
    QString caption;
    QString key;
    int picture;
    int index;
    bool operator==(const Node&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Node's namespace; without
// it a failed comparison would print raw bytes.
void PrintTo(const Node& n, std::ostream* os) {
    *os << n.depth << " " << n.caption.toStdString() << " [" << n.key.toStdString() << "] " << n.picture
        << " #" << n.index;
}

// The iterator visits a parent before its children, top to bottom, so the rows come out in display
// order. Depth is the number of parents above an item, 0 for the top node.
std::vector<Node> nodesOf(QTreeWidget& tree) {
    std::vector<Node> nodes;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        nodes.push_back({depth, channeltree::nodeCaption(*it), channeltree::nodeKey(*it),
                         channeltree::nodePicture(*it), channeltree::nodeIndex(*it)});
    }
    return nodes;
}

// The last column is the node's 1-based position in display order. The favourites group closes the
// list, which lets withFavorites append its children at the end.
const std::vector<Node> kFixed = {
    {0, QStringLiteral("全てのﾒｯｾｰｼﾞ"), QString(), 14, 1},
    {1, QStringLiteral("ｺｰﾙ別"), QStringLiteral("NONE1"), 13, 2},
    {2, QStringLiteral("Aｺｰﾙ"), QStringLiteral("ACALL"), 16, 3},
    {2, QStringLiteral("Bｺｰﾙ"), QStringLiteral("BCALL"), 16, 4},
    {2, QStringLiteral("Cｺｰﾙ"), QStringLiteral("CCALL"), 16, 5},
    {1, QStringLiteral("属性別"), QStringLiteral("NONE2"), 13, 6},
    {2, QStringLiteral("未読ﾒｯｾｰｼﾞ"), QStringLiteral("UNREAD"), 16, 7},
    {2, QStringLiteral("既読ﾒｯｾｰｼﾞ"), QStringLiteral("READ"), 16, 8},
    {2, QStringLiteral("保存ﾒｯｾｰｼﾞ"), QStringLiteral("PRESERVE"), 16, 9},
    {1, QStringLiteral("日付別"), QStringLiteral("NONE3"), 13, 10},
    {2, QStringLiteral("今日のﾒｯｾｰｼﾞ"), QStringLiteral("TODAY"), 16, 11},
    {2, QStringLiteral("昨日のﾒｯｾｰｼﾞ"), QStringLiteral("YESTERDAY"), 16, 12},
    {2, QStringLiteral("一昨日のﾒｯｾｰｼﾞ"), QStringLiteral("2DAYSAGO"), 16, 13},
    {1, QStringLiteral("お気に入り"), QStringLiteral("NONE4"), 13, 14},
};

// Favourite nodes as name and key.
using Shown = std::vector<std::pair<const char16_t*, const char16_t*>>;

std::vector<Node> withFavorites(const Shown& favorites) {
    std::vector<Node> nodes = kFixed;
    // 14 is the index of the last fixed node, and it is raised before use, so the first favourite
    // gets 15 and the second 16.
    int index = 14;
    for (const auto& [name, key] : favorites)
        nodes.push_back({2, QString::fromUtf16(name), QString::fromUtf16(key), 16, ++index});
    return nodes;
}

// path is initialised from dir, so dir must be declared before it. The tree and the table live as
// long as the rig, which lets a test build repeatedly and see what carries over.
struct TreeRig {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("index.dat"));
    QTreeWidget tree;
    FavoritesTable favorites;

    // A failed ASSERT leaves this helper but not the calling test. The file is closed when f goes
    // out of scope, so a build that follows sees all the bytes.
    void write(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray file() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void build() { channeltree::BuildChannelTree(tree, favorites, path); }
};

TEST(ChannelTree, WithoutIndexDatTheFileIsCreatedAndNothingIsSelected) {
    TreeRig t;
    t.build();
    EXPECT_EQ(nodesOf(t.tree), kFixed);
    EXPECT_EQ(t.file(), QByteArray("\"0\"\r\n"));
    // The build that has to create the file selects nothing; selection starts with the build that
    // finds one.
    EXPECT_EQ(t.tree.currentItem(), nullptr);
    EXPECT_TRUE(t.tree.topLevelItem(0)->isExpanded());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(t.tree.topLevelItem(0)->child(i)->isExpanded()) << i;
    EXPECT_EQ(t.favorites.FavoriteCount, 0);

    // The next build finds the file, reads the count 0 and selects the top node.
    t.build();
    EXPECT_EQ(nodesOf(t.tree), kFixed);
    ASSERT_NE(t.tree.currentItem(), nullptr);
    EXPECT_EQ(channeltree::nodeIndex(t.tree.currentItem()), 1);
}

TEST(ChannelTree, FavouritesFromTheFile) {
    // shown and count can differ. In the case with six pairs the table counts all 6, but the tree
    // shows 2: an empty key, ACALL and NONE4 already belong to fixed nodes, and the second "dup"
    // repeats a favourite's key. "acall" passes because case counts. A pair cut short is dropped
    // from both, so a count of 3 with three lines gives 1.
    const struct {
        const char* name;
        QByteArray file;
        Shown shown;
        qint16 count; // FavoriteCount afterwards
    } cases[] = {
        {"bare 0", "0\r\n", {}, 0},
        {"quoted 0", "\"0\"\r\n", {}, 0},
        {"two favourites, one shared name",
         "2\r\n" + cp932::encode(u"\"仕事\"\r\n\"会議\"\r\n\"仕事\"\r\n\"ｱｲｳ, ABC\"\r\n").bytes,
         {{u"仕事", u"会議"}, {u"仕事", u"ｱｲｳ, ABC"}},
         2},
        {"quoted count, blanks before the fields", "\"1\"\r\n  \"a\"\r\n  \"b\"\r\n", {{u"a", u"b"}}, 1},
        {"bare fields", "1\r\nname\r\nkey\r\n", {{u"name", u"key"}}, 1},
        {"count not a number", "two\r\n\"a\"\r\n\"b\"\r\n", {}, 0},
        {"count out of range", "40000\r\n\"a\"\r\n\"b\"\r\n", {}, 0},
        {"negative count", "-2\r\n\"a\"\r\n\"b\"\r\n", {}, 0},
        {"fewer lines than the count", "3\r\n\"a\"\r\n\"k1\"\r\n\"b\"\r\n", {{u"a", u"k1"}}, 1},
        {"a quote never closed", "2\r\n\"a\"\r\n\"k1\"\r\n\"b\r\n", {{u"a", u"k1"}}, 1},
        {"keys that cannot be node keys",
         "6\r\n\"empty\"\r\n\"\"\r\n\"fixed\"\r\n\"ACALL\"\r\n\"first\"\r\n\"dup\"\r\n\"second\"\r\n\"dup\"\r"
         "\n"
         "\"group\"\r\n\"NONE4\"\r\n\"case differs\"\r\n\"acall\"\r\n",
         {{u"first", u"dup"}, {u"case differs", u"acall"}},
         6},
        {"no line end at the end", "1\r\n\"a\"\r\n\"b\"", {{u"a", u"b"}}, 1},
    };
    for (const auto& c : cases) {
        TreeRig t;
        t.write(c.file);
        t.build();
        EXPECT_EQ(nodesOf(t.tree), withFavorites(c.shown)) << c.name;
        EXPECT_EQ(t.file(), c.file) << c.name; // read, never rewritten
        EXPECT_EQ(t.favorites.FavoriteCount, c.count) << c.name;
        ASSERT_NE(t.tree.currentItem(), nullptr) << c.name;
        EXPECT_EQ(channeltree::nodeIndex(t.tree.currentItem()), 1) << c.name;
        EXPECT_FALSE(t.tree.topLevelItem(0)->child(3)->isExpanded()) << c.name;
    }
}

// An empty file differs from a missing one: it is not filled with a zero count, and the table
// keeps the favourite from the previous build although the tree no longer shows it.
TEST(ChannelTree, AnEmptyFileShowsNoFavouritesAndKeepsTheTable) {
    TreeRig t;
    t.write("1\r\n\"a\"\r\n\"b\"\r\n");
    t.build();
    t.write({});
    t.build();
    EXPECT_EQ(nodesOf(t.tree), kFixed);
    EXPECT_EQ(t.file(), QByteArray());
    EXPECT_EQ(t.favorites.FavoriteCount, 1);
    ASSERT_EQ(t.favorites.Favorites.size(), 1u);
    EXPECT_EQ(t.favorites.Favorites[0], (Favorite{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ChannelTree, EveryBuildStartsAfresh) {
    TreeRig t;
    t.write("1\r\n\"a\"\r\n\"b\"\r\n");
    t.build();
    // Child 2 is the date group. It is opened and its first child selected so that the second
    // build has something to undo; the group is then looked up afresh, since a build need not keep
    // the old items.
    QTreeWidgetItem* group = t.tree.topLevelItem(0)->child(2);
    t.tree.expandItem(group);
    t.tree.setCurrentItem(group->child(0));
    t.write("2\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n");
    t.build();
    EXPECT_EQ(nodesOf(t.tree), withFavorites({{u"a", u"b"}, {u"c", u"d"}}));
    EXPECT_FALSE(t.tree.topLevelItem(0)->child(2)->isExpanded());
    EXPECT_EQ(channeltree::nodeIndex(t.tree.currentItem()), 1);
}

TEST(ChannelTree, PicturesAreRealSixteenPixelImages) {
    // These are the three picture numbers used by the expected nodes: groups, top node and leaves.
    for (int number : {13, 14, 16}) {
        const QImage image = channeltree::picture(number).pixmap(16, 16).toImage();
        ASSERT_FALSE(image.isNull()) << number;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    ++opaque;
        // An image can be non-null and still fully transparent, so more than 40 visible pixels are
        // required, out of 256 in a 16 by 16 picture.
        EXPECT_GT(opaque, 40) << number;
    }
    // Groups and leaves must be told apart by their pictures, so 13 and 16 may not be the same
    // image.
    EXPECT_NE(channeltree::picture(13).pixmap(16, 16).toImage(),
              channeltree::picture(16).pixmap(16, 16).toImage());
}

} // namespace
