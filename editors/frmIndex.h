#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class Prompts;
struct Favorite;
struct FavoritesTable;

// The favourites editor: adds, changes and deletes the favourite channels of index.dat, rewriting
// the file after every save and delete, and rebuilds the main window's channel tree on 閉じる.
// Each row of the list keeps the name and keyword it shows, so what is saved is what was entered.
class frmIndex final : public QDialog {
    Q_OBJECT
public:
    // `path` is index.dat; `tree` is the main window's channel tree.
    frmIndex(FavoritesTable& favorites, QTreeWidget& tree, QString path, Prompts& prompts,
             QWidget* parent = nullptr);

    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QListWidget* IndexList = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* NewChannel = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* NewIndex = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* QuitButton = nullptr;

    // "NEW" while a new favourite is being entered, empty otherwise.
    QString EditMode;

public slots:
    void AddButton_Click();
    void EditButton_Click();
    void DeleteButton_Click();
    void SaveButton_Click();
    void CancelButton_Click();
    void QuitButton_Click();

private:
    void Load();
    void enterEntering();
    void returnToBrowsing();
    // Rewrites index.dat with these favourites; on success the boxes are emptied. A refused or
    // failed save shows why and returns false, leaving file, table and list as they were.
    bool SaveFavorites(const std::vector<Favorite>& favorites);
    std::vector<Favorite> rowPairs() const;

    FavoritesTable& favorites_;
    QTreeWidget& tree_;
    QString path_;
    Prompts& prompts_;
};
