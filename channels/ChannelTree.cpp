#include "channels/ChannelTree.h"

#include "channels/ChannelNodes.h"
#include "channels/Favorites.h"
#include "ui/Pictures.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <array>

namespace channeltree {

namespace {

// The tree's picture numbers are those of the icon list.
static_assert(channelpictures::ClosedGroup == Pictures::ClosedGroup);
static_assert(channelpictures::OpenGroup == Pictures::OpenGroup);
static_assert(channelpictures::Channel == Pictures::Channel);

void setPicture(QTreeWidgetItem* node, int number) {
    node->setData(0, PictureRole, number);
    node->setIcon(0, picture(number));
}

QTreeWidgetItem* addNode(QTreeWidget& tree, QTreeWidgetItem* parent, int index, const QString& caption,
                         const QString& key, int pictureNumber) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    node->setText(0, caption);
    node->setData(0, KeyRole, key);
    node->setData(0, IndexRole, index);
    setPicture(node, pictureNumber);
    return node;
}

} // namespace

QIcon picture(int number) {
    if (number != channelpictures::ClosedGroup && number != channelpictures::OpenGroup &&
        number != channelpictures::Channel)
        return {};
    return Pictures::picture(number);
}

void BuildChannelTree(QTreeWidget& tree, FavoritesTable& favorites, const QString& path) {
    tree.clear();
    tree.setIconSize(QSize(Pictures::kPictureSize, Pictures::kPictureSize));

    std::array<QTreeWidgetItem*, kFixedChannelNodes.size() + 1> nodes{};
    for (const FixedChannelNode& n : kFixedChannelNodes)
        nodes[static_cast<size_t>(n.index)] =
            addNode(tree, n.parent == 0 ? nullptr : nodes[static_cast<size_t>(n.parent)], n.index,
                    n.caption.toString(), n.key.toString(), n.picture);

    // "お気に入り" shows, which opens the top node; the four groups stay closed.
    QTreeWidgetItem* top = nodes[1];
    top->setExpanded(true);
    setPicture(top, channelpictures::OpenGroup);

    // A build that had to create the file selects no node. A file of length 0 is not read: the
    // table keeps what it held and no favourite shows.
    const FavoritesLoad load = LoadFavorites(favorites, path);
    if (load == FavoritesLoad::Created)
        return;
    if (load == FavoritesLoad::Read) {
        // A favourite whose keyword cannot be a node key is skipped; the others show in file order.
        const std::vector<bool> shown = favoritesShownAsNodes(favorites.Favorites);
        QTreeWidgetItem* group = nodes[kFavoritesNodeIndex];
        int index = static_cast<int>(kFixedChannelNodes.size());
        for (size_t i = 0; i < favorites.Favorites.size(); ++i)
            if (shown[i])
                addNode(tree, group, ++index, favorites.Favorites[i].name, favorites.Favorites[i].keyword,
                        channelpictures::Channel);
    }
    tree.setCurrentItem(top);
}

// Only a node with children opens and closes: a channel keeps its picture even when the view
// expands every node at once (which reports the leaves as expanded too).
void Expand(QTreeWidgetItem* node) {
    if (node && node->childCount() > 0)
        setPicture(node, channelpictures::OpenGroup);
}

void Collapse(QTreeWidgetItem* node) {
    if (node && node->childCount() > 0)
        setPicture(node, channelpictures::ClosedGroup);
}

QString nodeKey(const QTreeWidgetItem* node) {
    return node ? node->data(0, KeyRole).toString() : QString();
}
QString nodeCaption(const QTreeWidgetItem* node) {
    return node ? node->text(0) : QString();
}
int nodeIndex(const QTreeWidgetItem* node) {
    return node ? node->data(0, IndexRole).toInt() : 0;
}
int nodePicture(const QTreeWidgetItem* node) {
    return node ? node->data(0, PictureRole).toInt() : 0;
}

QTreeWidgetItem* findNode(QTreeWidget& tree, const QString& key) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (nodeKey(*it) == key)
            return *it;
    return nullptr;
}

} // namespace channeltree
