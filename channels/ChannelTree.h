#pragma once

#include <QIcon>
#include <QString>
#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;
struct FavoritesTable;

// The channel tree of the main window: the fourteen fixed nodes and one node per favourite of
// index.dat. Each node carries its key, its 1-based index and its picture number.
namespace channeltree {

enum NodeRole { KeyRole = Qt::UserRole, IndexRole, PictureRole };

// Builds the tree from scratch: the fixed nodes with the top node open and the groups closed, then
// the favourites of the file at `path` under "お気に入り", in file order. A missing file is created
// with the count "0" and the build selects no node; otherwise the top node is selected, which is
// not a click: the list and the current channel stay as they are.
void BuildChannelTree(QTreeWidget& tree, FavoritesTable& favorites, const QString& path);

// The pictures of an opened and a closed group; channels keep theirs.
void Expand(QTreeWidgetItem* node);
void Collapse(QTreeWidgetItem* node);

QString nodeKey(const QTreeWidgetItem* node);
QString nodeCaption(const QTreeWidgetItem* node);
int nodeIndex(const QTreeWidgetItem* node);
int nodePicture(const QTreeWidgetItem* node);
// The node with that key; nullptr when there is none.
QTreeWidgetItem* findNode(QTreeWidget& tree, const QString& key);

// The tree's pictures of the program's icon list (imlIcons), 16 × 16: 13 a closed group, 14 an
// open group, 16 a channel; a null icon for any other number.
QIcon picture(int number);

} // namespace channeltree
