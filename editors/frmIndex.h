#pragma once

#include "editors/PairListEditor.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class Prompts;
struct FavoritesTable;

// The favourites editor: adds, changes and deletes the favourite channels of index.dat, rewriting
// the file after every save and delete, and rebuilds the main window's channel tree on 閉じる.
class frmIndex final : public PairListEditor {
    Q_OBJECT
public:
    // `path` is index.dat; `tree` is the main window's channel tree.
    frmIndex(FavoritesTable& favorites, QTreeWidget& tree, QString path, Prompts& prompts,
             QWidget* parent = nullptr);

    QLabel* Label5 = nullptr; // column heading "チャネル名" (channel name)
    QLabel* Label6 = nullptr; // column heading "キーワード" (keyword)
    QListWidget* IndexList = nullptr;
    QLineEdit* NewChannel = nullptr;
    QLineEdit* NewIndex = nullptr;

    void QuitButton_Click() override;

private:
    void Load();
    bool acceptsEntry(const QString& name, const QString& keyword, const QList<Pair>& pairs) const override;
    atomicsaver::SaveResult writePairs(const QList<Pair>& pairs) override;
    QString fileName() const override;
    void pairsWritten() override;

    FavoritesTable& favorites_;
    QTreeWidget& tree_;
    QString path_;
};
