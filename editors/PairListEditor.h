#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Prompts;
namespace atomicsaver {
struct SaveResult;
}

// What the favourites and address book editors share: a list whose rows each stand for a pair of
// texts, two boxes to enter a pair, and the buttons that browse, enter, save and delete. The file is
// rewritten from the list's pairs after every save and delete. Each row keeps the pair it shows, so
// what is saved is what was entered. The windows place their own controls and say how a pair is
// checked and written.
class PairListEditor : public QDialog {
    Q_OBJECT
public:
    QLabel* Label1 = nullptr; // the caption of the first box: "ﾁｬﾈﾙ名" or "名前"
    QLabel* Label2 = nullptr; // the caption of the second box: "ｷｰﾜｰﾄﾞ" or "アドレス"
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* QuitButton = nullptr;

    // "NEW" while a new pair is being entered, empty otherwise.
    QString EditMode;

public slots:
    void AddButton_Click();
    void EditButton_Click();
    void DeleteButton_Click();
    void SaveButton_Click();
    void CancelButton_Click();
    virtual void QuitButton_Click() = 0;

protected:
    struct Pair {
        QString first;
        QString second;
    };

    // A window of the designed name, caption, place and size (in twips), in the editors' colour.
    PairListEditor(const QString& name, const QString& caption, int left, int top, int width, int height,
                   Prompts& prompts, QWidget* parent);

    // Hands over the window's list and boxes once it has made them with the six buttons, and connects
    // the buttons and a double-click on the list.
    void attachControls(QListWidget* list, QLineEdit* firstBox, QLineEdit* secondBox);

    // Opening: the rows of the pairs as the file holds them, in browsing mode.
    void fillList(const QList<Pair>& pairs, QString (*rowText)(const QString&, const QString&));

    // Whether an entered pair may be saved beside the list's `pairs`; a refused one is not written
    // and the window returns to browsing with the boxes as they are.
    virtual bool acceptsEntry(const QString& first, const QString& second, const QList<Pair>& pairs) const;
    // Writes the file from these pairs, and the table that mirrors it.
    virtual atomicsaver::SaveResult writePairs(const QList<Pair>& pairs) = 0;
    // The file's name, for the messages of a refused or failed save.
    virtual QString fileName() const = 0;
    // After every successful write, a delete's included.
    virtual void pairsWritten() {}

    void emptyBoxes();

private:
    // Entering a row: the browsing buttons give way to the save and cancel buttons and the boxes
    // open; browsing: the other way round.
    void showEntering(bool entering);
    void enterEntering();
    void returnToBrowsing();
    // Rewrites the file with these pairs. A refused or failed save shows why and returns false,
    // leaving file, table and list as they were.
    bool savePairs(const QList<Pair>& pairs);
    QList<Pair> rowPairs() const;

    Prompts& prompts_;
    QListWidget* list_ = nullptr;
    QLineEdit* firstBox_ = nullptr;
    QLineEdit* secondBox_ = nullptr;
};
