#include "channels/ChannelTree.h"

#include "channels/ChannelNodes.h"
#include "channels/Favorites.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <array>

namespace channeltree {

namespace {

constexpr int kPictureSize = 16;

// A channel: a small pager screen with two lines of text.
QIcon channelPicture() {
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 70, 140), 1));
    p.setBrush(QColor(120, 175, 235));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 245, 255));
    p.drawRect(QRectF(4, 5, 8, 6));
    p.setPen(QPen(QColor(30, 70, 140), 1));
    p.drawLine(QPointF(5, 7), QPointF(11, 7));
    p.drawLine(QPointF(5, 9.5), QPointF(9, 9.5));
    p.end();
    return QIcon(pixmap);
}

QIcon groupPicture(bool open) {
    const QStyle* style = QApplication::style();
    const QIcon fallback = style->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
    return QIcon::fromTheme(open ? QStringLiteral("folder-open") : QStringLiteral("folder"), fallback);
}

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
    switch (number) {
    case channelpictures::ClosedGroup:
        return groupPicture(false);
    case channelpictures::OpenGroup:
        return groupPicture(true);
    case channelpictures::Channel:
        return channelPicture();
    default:
        return {};
    }
}

void BuildChannelTree(QTreeWidget& tree, FavoritesTable& favorites, const QString& path) {
    tree.clear();
    tree.setIconSize(QSize(kPictureSize, kPictureSize));

    std::array<QTreeWidgetItem*, kFixedChannelNodes.size() + 1> nodes{};
    for (const FixedChannelNode& n : kFixedChannelNodes)
        nodes[static_cast<size_t>(n.index)] =
            addNode(tree, n.parent == 0 ? nullptr : nodes[static_cast<size_t>(n.parent)], n.index,
                    n.caption.toString(), n.key.toString(), n.picture);

    // "お気に入り" shows, which opens the top node; the four groups stay closed.
    QTreeWidgetItem* top = nodes[1];
    top->setExpanded(true);
    setPicture(top, channelpictures::OpenGroup);

    const favoritesfile::Contents file = favoritesfile::read(path);
    if (!file.exists) {
        favoritesfile::create(path);
        favorites.Favorites.clear();
        favorites.FavoriteCount = 0;
        return;
    }
    // A file of length 0 is not read: the table keeps what it held and no favourite shows.
    if (!file.empty) {
        favorites.Favorites = file.entries;
        favorites.FavoriteCount = static_cast<qint16>(file.entries.size());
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

void Expand(QTreeWidgetItem* node) {
    if (node)
        setPicture(node, channelpictures::OpenGroup);
}

void Collapse(QTreeWidgetItem* node) {
    if (node)
        setPicture(node, channelpictures::ClosedGroup);
}

QString nodeKey(const QTreeWidgetItem* node) { return node ? node->data(0, KeyRole).toString() : QString(); }
QString nodeCaption(const QTreeWidgetItem* node) { return node ? node->text(0) : QString(); }
int nodeIndex(const QTreeWidgetItem* node) { return node ? node->data(0, IndexRole).toInt() : 0; }
int nodePicture(const QTreeWidgetItem* node) { return node ? node->data(0, PictureRole).toInt() : 0; }

QTreeWidgetItem* findNode(QTreeWidget& tree, const QString& key) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (nodeKey(*it) == key)
            return *it;
    return nullptr;
}

} // namespace channeltree
