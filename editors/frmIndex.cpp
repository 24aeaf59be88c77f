#include "editors/frmIndex.h"

#include "channels/ChannelTree.h"
#include "channels/Favorites.h"
#include "editors/EditorControls.h"
#include "editors/EditorRows.h"
#include "text/AtomicSaver.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace editorcontrols;

frmIndex::frmIndex(FavoritesTable& favorites, QTreeWidget& tree, QString path, Prompts& prompts,
                   QWidget* parent)
    : PairListEditor(QStringLiteral("frmIndex"), QStringLiteral("お気に入りの編集"), 4905, 2490, 4725, 4125,
                     prompts, parent),
      favorites_(favorites), tree_(tree), path_(std::move(path)) {
    const QFont heading = designedFont(fontnames::PGothic, 11.25, true);
    Label5 =
        label(this, QStringLiteral("Label5"), QStringLiteral("   チャネル名"), heading, 300, 180, 1950, 270);
    Label6 = label(this, QStringLiteral("Label6"), QStringLiteral("     キーワード"), heading, 2250, 180,
                   2190, 285);
    for (QLabel* l : {Label5, Label6}) {
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        fillBackground(l, fromBgr(0x00C0FFC0));
    }

    // Fixed pitch, so that rows padded by bytes line up under the headings. Every row ends in the
    // blanks of its keyword column, wider than the list: a row that runs longer is cut at the edge,
    // with no horizontal scroll bar that would only scroll those blanks into view and no ellipsis.
    IndexList = new QListWidget(this);
    IndexList->setObjectName(QStringLiteral("IndexList"));
    IndexList->setFont(designedFont(fontnames::Gothic, 9.75));
    IndexList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    IndexList->setTextElideMode(Qt::ElideNone);
    IndexList->setGeometry(twips::rect(285, 465, 4170, 2010));

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("ﾁｬﾈﾙ名"), heading, 345, 2700, 975, 240);
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("ｷｰﾜｰﾄﾞ"), heading, 360, 3120, 975, 240);
    const QFont boxFont = designedFont(fontnames::PGothic, 9);
    NewChannel = textBox(this, QStringLiteral("NewChannel"), boxFont, 1470, 2610, 2955, 345);
    NewIndex = textBox(this, QStringLiteral("NewIndex"), boxFont, 1470, 3000, 2955, 375);

    const QFont buttonFont = designedFont(fontnames::PGothic, 9, true);
    AddButton =
        button(this, QStringLiteral("AddButton"), QStringLiteral("追加"), buttonFont, 240, 3570, 945, 450);
    DeleteButton = button(this, QStringLiteral("DeleteButton"), QStringLiteral("削除"), buttonFont, 1230,
                          3555, 900, 465);
    EditButton =
        button(this, QStringLiteral("EditButton"), QStringLiteral("編集"), buttonFont, 2190, 3555, 840, 450);
    SaveButton =
        button(this, QStringLiteral("SaveButton"), QStringLiteral("保存"), buttonFont, 2430, 3555, 900, 450);
    CancelButton = button(this, QStringLiteral("CancelButton"), QStringLiteral("ｷｬﾝｾﾙ"), buttonFont, 3360,
                          3555, 855, 450);
    QuitButton = button(this, QStringLiteral("QuitButton"), QStringLiteral("閉じる"), buttonFont, 3540, 3555,
                        870, 450);

    attachControls(IndexList, NewChannel, NewIndex);
    Load();
}

void frmIndex::Load() {
    LoadFavorites(favorites_, path_);
    QList<Pair> pairs;
    for (const Favorite& f : favorites_.Favorites)
        pairs.append({f.name, f.keyword});
    fillList(pairs, editorrows::paddedByBytes);
}

// A keyword that a row already has, the row being edited included, is not saved. Both sides are
// compared as the file keeps them: " 電話 " would be saved as "電話" and lose its node to the row
// that has it.
bool frmIndex::acceptsEntry(const QString&, const QString& keyword, const QList<Pair>& pairs) const {
    const QString stored = favoritesfile::storedForm(keyword);
    for (const Pair& p : pairs) {
        if (favoritesfile::storedForm(p.second) == stored)
            return false;
    }
    return true;
}

// The tree is emptied and, while there are favourites, built again from the file.
void frmIndex::QuitButton_Click() {
    tree_.clear();
    if (favorites_.FavoriteCount > 0)
        channeltree::BuildChannelTree(tree_, favorites_, path_);
    close();
}

atomicsaver::SaveResult frmIndex::writePairs(const QList<Pair>& pairs) {
    std::vector<Favorite> favorites;
    for (const Pair& p : pairs)
        favorites.push_back({p.first, p.second});
    return ::SaveFavorites(favorites_, path_, favorites);
}

QString frmIndex::fileName() const {
    return QFileInfo(path_).fileName();
}

// The boxes are emptied after every write of index.dat, a delete's included.
void frmIndex::pairsWritten() {
    emptyBoxes();
}
