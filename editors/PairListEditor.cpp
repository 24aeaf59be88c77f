/*
 * Runs a list of text pairs with two boxes below one set of buttons, switching between browsing
 * and entering. Adding, replacing and deleting share one path: the pairs are copied from the rows,
 * changed in the copy and written out whole, and the list changes only after the write has
 * succeeded. That keeps the rows and the file in step when a save is refused or fails. EditMode
 * tells a new entry ("NEW") from a replacement (empty).
 */
#include "editors/PairListEditor.h"

#include "editors/EditorControls.h"
#include "editors/EditorRows.h"
#include "text/AtomicSaver.h"
#include "text/Blanks.h"
#include "ui/Colors.h"
#include "ui/Twips.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace editorcontrols;

PairListEditor::PairListEditor(const QString& name, const QString& caption, int left, int top, int width,
                               int height, Prompts& prompts, QWidget* parent)
    : QDialog(parent, kWindowFlags), prompts_(prompts) {
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    move(twips::toPixels(left), twips::toPixels(top));
    setFixedSize(twips::rect(0, 0, width, height).size());
    fillBackground(this, fromBgr(0x00FFFF80));
}

// The six buttons must exist before this call, and fillList needs the list set here.
void PairListEditor::attachControls(QListWidget* list, QLineEdit* firstBox, QLineEdit* secondBox) {
    list_ = list;
    firstBox_ = firstBox;
    secondBox_ = secondBox;
    connect(AddButton, &QPushButton::clicked, this, &PairListEditor::AddButton_Click);
    connect(EditButton, &QPushButton::clicked, this, &PairListEditor::EditButton_Click);
    connect(DeleteButton, &QPushButton::clicked, this, &PairListEditor::DeleteButton_Click);
    connect(SaveButton, &QPushButton::clicked, this, &PairListEditor::SaveButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &PairListEditor::CancelButton_Click);
    connect(QuitButton, &QPushButton::clicked, this, &PairListEditor::QuitButton_Click);
    connect(list_, &QListWidget::itemDoubleClicked, this, &PairListEditor::EditButton_Click);
}

// The caller picks the padding through rowText; it shapes only the text shown, while the pair is
// stored unpadded. Constructing an item with list_ appends it and gives the list ownership.
void PairListEditor::fillList(const QList<Pair>& pairs, QString (*rowText)(const QString&, const QString&)) {
    EditMode.clear();
    for (const Pair& p : pairs) {
        auto* row = new QListWidgetItem(list_);
        setPairRow(*row, rowText(p.first, p.second), p.first, p.second);
    }
    SaveButton->hide();
    CancelButton->hide();
}

void PairListEditor::showEntering(bool entering) {
    for (QPushButton* b : {AddButton, EditButton, DeleteButton, QuitButton})
        b->setVisible(!entering);
    firstBox_->setEnabled(entering);
    secondBox_->setEnabled(entering);
    SaveButton->setVisible(entering);
    CancelButton->setVisible(entering);
}

void PairListEditor::enterEntering() {
    showEntering(true);
}

// Leaves the texts in the boxes; a successful save empties them itself.
void PairListEditor::returnToBrowsing() {
    showEntering(false);
    EditMode.clear();
}

void PairListEditor::emptyBoxes() {
    firstBox_->clear();
    secondBox_->clear();
}

void PairListEditor::AddButton_Click() {
    enterEntering();
    EditMode = QStringLiteral("NEW");
}

// The boxes get the selected row's pair whole.
void PairListEditor::EditButton_Click() {
    const QListWidgetItem* row = list_->currentItem();
    // An item can stay current without being selected, as after clearSelection, so both are
    // tested.
    if (!row || !row->isSelected())
        return;
    enterEntering();
    firstBox_->setText(trimBlanks(firstOf(*row)));
    secondBox_->setText(trimBlanks(secondOf(*row)));
}

void PairListEditor::DeleteButton_Click() {
    QListWidgetItem* row = list_->currentItem();
    if (!row || !row->isSelected())
        return;
    QList<Pair> pairs = rowPairs();
    // Rows and pairs share their order, so the row number is also the index in the copy. With rows
    // A, B, C and B selected, A and C are written first, and B leaves the list only if that
    // worked.
    pairs.removeAt(list_->row(row));
    if (!savePairs(pairs))
        return;
    delete row;
    list_->clearSelection(); // no row is selected after a delete, so a second 削除 does nothing
}

void PairListEditor::SaveButton_Click() {
    const QString first = firstBox_->text();
    const QString second = secondBox_->text();
    QList<Pair> pairs = rowPairs();
    // The check sees the pairs as they were before this entry, including the row being edited.
    if (!acceptsEntry(first, second, pairs)) {
        returnToBrowsing();
        return;
    }
    // Stays null for a new entry; further down that decides between appending a row and rewriting
    // one.
    QListWidgetItem* replaced = nullptr;
    if (EditMode == u"NEW") {
        pairs.append({first, second});
    } else {
        replaced = list_->currentItem();
        // The selection was taken away while entering: there is no row to replace.
        if (!replaced || !replaced->isSelected()) {
            returnToBrowsing();
            return;
        }
        pairs[list_->row(replaced)] = {first, second};
    }
    if (!savePairs(pairs))
        return; // the window stays as it is, the boxes with what was typed
    QListWidgetItem* row = replaced ? replaced : new QListWidgetItem(list_);
    // Padding counts characters here: a first text of 5 is followed by 16 blanks to reach column
    // 21, one of 21 or more by a single blank.
    setPairRow(*row, editorrows::paddedByCharacters(first, second), first, second);
    emptyBoxes();
    returnToBrowsing();
}

void PairListEditor::CancelButton_Click() {
    returnToBrowsing();
}

// Accepts any entry, duplicates and empty texts included.
bool PairListEditor::acceptsEntry(const QString&, const QString&, const QList<Pair>&) const {
    return true;
}

// Checks every text, not just the changed one, because the whole list is written again. The order
// matters: nothing is written if a character is refused, and pairsWritten runs only after a
// successful write.
bool PairListEditor::savePairs(const QList<Pair>& pairs) {
    QStringList texts;
    for (const Pair& p : pairs)
        texts << p.first << p.second;
    const QString target = fileName();
    if (refuseUnstorable(prompts_, texts, true, target))
        return false;
    if (reportSaveFailure(prompts_, writePairs(pairs), target))
        return false;
    pairsWritten();
    return true;
}

// Reads the stored pairs rather than the visible text, whose padding blanks could not be told from
// blanks the user typed.
QList<PairListEditor::Pair> PairListEditor::rowPairs() const {
    QList<Pair> pairs;
    for (int i = 0; i < list_->count(); ++i)
        pairs.append({firstOf(*list_->item(i)), secondOf(*list_->item(i))});
    return pairs;
}
