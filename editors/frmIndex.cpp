#include "editors/frmIndex.h"

#include "channels/ChannelTree.h"
#include "channels/Favorites.h"
#include "editors/EditorControls.h"
#include "editors/EditorRows.h"
#include "text/Blanks.h"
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
    : QDialog(parent, kWindowFlags), favorites_(favorites), tree_(tree), path_(std::move(path)),
      prompts_(prompts) {
    setObjectName(QStringLiteral("frmIndex"));
    setWindowTitle(QStringLiteral("お気に入りの編集"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    move(twips::toPixels(4905), twips::toPixels(2490));
    setFixedSize(twips::rect(0, 0, 4725, 4125).size());
    fillBackground(this, fromBgr(0x00FFFF80));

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

    connect(AddButton, &QPushButton::clicked, this, &frmIndex::AddButton_Click);
    connect(EditButton, &QPushButton::clicked, this, &frmIndex::EditButton_Click);
    connect(DeleteButton, &QPushButton::clicked, this, &frmIndex::DeleteButton_Click);
    connect(SaveButton, &QPushButton::clicked, this, &frmIndex::SaveButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmIndex::CancelButton_Click);
    connect(QuitButton, &QPushButton::clicked, this, &frmIndex::QuitButton_Click);
    connect(IndexList, &QListWidget::itemDoubleClicked, this, &frmIndex::EditButton_Click);

    Load();
}

void frmIndex::Load() {
    LoadFavorites(favorites_, path_);
    EditMode.clear();
    for (const Favorite& f : favorites_.Favorites) {
        auto* row = new QListWidgetItem(IndexList);
        setPairRow(*row, editorrows::paddedByBytes(f.name, f.keyword), f.name, f.keyword);
    }
    SaveButton->hide();
    CancelButton->hide();
}

void frmIndex::enterEntering() {
    for (QPushButton* b : {AddButton, EditButton, DeleteButton, QuitButton})
        b->hide();
    NewChannel->setEnabled(true);
    NewIndex->setEnabled(true);
    SaveButton->show();
    CancelButton->show();
}

void frmIndex::returnToBrowsing() {
    for (QPushButton* b : {AddButton, EditButton, DeleteButton, QuitButton})
        b->show();
    NewChannel->setEnabled(false);
    NewIndex->setEnabled(false);
    SaveButton->hide();
    CancelButton->hide();
    EditMode.clear();
}

void frmIndex::AddButton_Click() {
    enterEntering();
    EditMode = QStringLiteral("NEW");
}

// The boxes get the selected favourite's name and keyword whole.
void frmIndex::EditButton_Click() {
    const QListWidgetItem* row = IndexList->currentItem();
    if (!row || !row->isSelected())
        return;
    enterEntering();
    NewChannel->setText(trimBlanks(firstOf(*row)));
    NewIndex->setText(trimBlanks(secondOf(*row)));
}

void frmIndex::DeleteButton_Click() {
    QListWidgetItem* row = IndexList->currentItem();
    if (!row || !row->isSelected())
        return;
    std::vector<Favorite> favorites = rowPairs();
    favorites.erase(favorites.begin() + IndexList->row(row));
    if (!SaveFavorites(favorites))
        return;
    delete row;
    IndexList->clearSelection(); // no row is selected after a delete, so a second 削除 does nothing
}

void frmIndex::SaveButton_Click() {
    // A keyword that a row already has, the row being edited included, is not saved: the window
    // returns to browsing with the boxes as they are.
    const QString keyword = NewIndex->text();
    std::vector<Favorite> favorites = rowPairs();
    for (const Favorite& f : favorites) {
        if (trimBlanks(f.keyword) == keyword) {
            returnToBrowsing();
            return;
        }
    }
    const QString name = NewChannel->text();
    const Favorite entered{name, keyword};
    QListWidgetItem* replaced = nullptr;
    if (EditMode == u"NEW") {
        favorites.push_back(entered);
    } else {
        replaced = IndexList->currentItem();
        // The selection was taken away while entering: there is no row to replace.
        if (!replaced || !replaced->isSelected()) {
            returnToBrowsing();
            return;
        }
        favorites[static_cast<size_t>(IndexList->row(replaced))] = entered;
    }
    if (!SaveFavorites(favorites))
        return; // the window stays as it is, the boxes with what was typed
    QListWidgetItem* row = replaced ? replaced : new QListWidgetItem(IndexList);
    setPairRow(*row, editorrows::paddedByCharacters(name, keyword), name, keyword);
    returnToBrowsing();
}

void frmIndex::CancelButton_Click() {
    returnToBrowsing();
}

// The tree is emptied and, while there are favourites, built again from the file.
void frmIndex::QuitButton_Click() {
    tree_.clear();
    if (favorites_.FavoriteCount > 0)
        channeltree::BuildChannelTree(tree_, favorites_, path_);
    close();
}

bool frmIndex::SaveFavorites(const std::vector<Favorite>& favorites) {
    const QString fileName = QFileInfo(path_).fileName();
    QStringList texts;
    for (const Favorite& f : favorites)
        texts << f.name << f.keyword;
    if (refuseUnstorable(prompts_, texts, true, fileName))
        return false;
    if (reportSaveFailure(prompts_, ::SaveFavorites(favorites_, path_, favorites), fileName))
        return false;
    NewChannel->clear();
    NewIndex->clear();
    return true;
}

std::vector<Favorite> frmIndex::rowPairs() const {
    std::vector<Favorite> pairs;
    for (int i = 0; i < IndexList->count(); ++i)
        pairs.push_back({firstOf(*IndexList->item(i)), secondOf(*IndexList->item(i))});
    return pairs;
}
