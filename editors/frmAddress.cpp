#include "editors/frmAddress.h"

#include "editors/EditorControls.h"
#include "editors/EditorRows.h"
#include "text/Blanks.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace editorcontrols;

frmAddress::frmAddress(AddressBook& book, Prompts& prompts, QWidget* parent)
    : QDialog(parent, kWindowFlags), book_(book), prompts_(prompts) {
    setObjectName(QStringLiteral("frmAddress"));
    setWindowTitle(QStringLiteral("アドレス帳"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    move(twips::toPixels(2385), twips::toPixels(2295));
    setFixedSize(twips::rect(0, 0, 6510, 4125).size());
    fillBackground(this, fromBgr(0x00FFFF80));

    const QFont small = designedFont(fontnames::PGothic, 9, true);
    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("名前"), small, 465, 225, 705, 165);
    Label4 =
        label(this, QStringLiteral("Label4"), QStringLiteral("メールアドレス"), small, 2355, 255, 1350, 165);

    // A proportional font: the columns need not line up on screen.
    AddressList = new QListWidget(this);
    AddressList->setObjectName(QStringLiteral("AddressList"));
    AddressList->setFont(designedFont(fontnames::PGothic, 9.75));
    AddressList->setGeometry(twips::rect(270, 465, 5970, 2010));

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("名前"),
                   designedFont(fontnames::PGothic, 9.75, true), 465, 2685, 630, 240);
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("アドレス"), small, 375, 3075, 735, 240);
    const QFont boxFont = designedFont(fontnames::PGothic, 9);
    NewAlias = textBox(this, QStringLiteral("NewAlias"), boxFont, 1245, 2595, 5010, 345);
    NewAddress = textBox(this, QStringLiteral("NewAddress"), boxFont, 1245, 3000, 4995, 375);

    AddButton = button(this, QStringLiteral("AddButton"), QStringLiteral("追加"), small, 225, 3555, 945, 450);
    DeleteButton =
        button(this, QStringLiteral("DeleteButton"), QStringLiteral("削除"), small, 1305, 3540, 900, 465);
    EditButton =
        button(this, QStringLiteral("EditButton"), QStringLiteral("編集"), small, 2325, 3555, 840, 450);
    SaveButton =
        button(this, QStringLiteral("SaveButton"), QStringLiteral("保存"), small, 3330, 3540, 900, 450);
    CancelButton =
        button(this, QStringLiteral("CancelButton"), QStringLiteral("ｷｬﾝｾﾙ"), small, 4365, 3540, 855, 450);
    QuitButton =
        button(this, QStringLiteral("QuitButton"), QStringLiteral("閉じる"), small, 5340, 3540, 870, 450);

    connect(AddButton, &QPushButton::clicked, this, &frmAddress::AddButton_Click);
    connect(EditButton, &QPushButton::clicked, this, &frmAddress::EditButton_Click);
    connect(DeleteButton, &QPushButton::clicked, this, &frmAddress::DeleteButton_Click);
    connect(SaveButton, &QPushButton::clicked, this, &frmAddress::SaveButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmAddress::CancelButton_Click);
    connect(QuitButton, &QPushButton::clicked, this, &frmAddress::QuitButton_Click);
    connect(AddressList, &QListWidget::itemDoubleClicked, this, &frmAddress::EditButton_Click);

    Load();
}

void frmAddress::Load() {
    book_.LoadAddressBook();
    EditMode.clear();
    for (const AddressBook::Entry& e : book_.entries()) {
        auto* row = new QListWidgetItem(AddressList);
        setPairRow(*row, editorrows::paddedByCharacters(e.alias, e.address), e.alias, e.address);
    }
    SaveButton->hide();
    CancelButton->hide();
}

void frmAddress::enterEntering() {
    for (QPushButton* b : {AddButton, EditButton, DeleteButton, QuitButton})
        b->hide();
    NewAlias->setEnabled(true);
    NewAddress->setEnabled(true);
    SaveButton->show();
    CancelButton->show();
}

void frmAddress::returnToBrowsing() {
    for (QPushButton* b : {AddButton, EditButton, DeleteButton, QuitButton})
        b->show();
    NewAlias->setEnabled(false);
    NewAddress->setEnabled(false);
    SaveButton->hide();
    CancelButton->hide();
    EditMode.clear();
}

void frmAddress::AddButton_Click() {
    enterEntering();
    EditMode = QStringLiteral("NEW");
}

// The boxes get the selected entry's alias and address whole.
void frmAddress::EditButton_Click() {
    const QListWidgetItem* row = AddressList->currentItem();
    if (!row || !row->isSelected())
        return;
    enterEntering();
    NewAlias->setText(trimBlanks(firstOf(*row)));
    NewAddress->setText(trimBlanks(secondOf(*row)));
}

void frmAddress::DeleteButton_Click() {
    QListWidgetItem* row = AddressList->currentItem();
    if (!row || !row->isSelected())
        return;
    QList<AddressBook::Entry> entries = rowPairs();
    entries.removeAt(AddressList->row(row));
    if (!SaveAddressBook(entries))
        return;
    delete row;
    AddressList->clearSelection(); // no row is selected after a delete, so a second 削除 does nothing
}

// Duplicate and empty aliases are accepted: forwarding uses the first entry of an alias.
void frmAddress::SaveButton_Click() {
    const QString alias = NewAlias->text();
    const QString address = NewAddress->text();
    QList<AddressBook::Entry> entries = rowPairs();
    QListWidgetItem* replaced = nullptr;
    if (EditMode == u"NEW") {
        entries.append({alias, address});
    } else {
        replaced = AddressList->currentItem();
        // The selection was taken away while entering: there is no row to replace.
        if (!replaced || !replaced->isSelected()) {
            returnToBrowsing();
            return;
        }
        entries[AddressList->row(replaced)] = {alias, address};
    }
    if (!SaveAddressBook(entries))
        return; // the window stays as it is, the boxes with what was typed
    QListWidgetItem* row = replaced ? replaced : new QListWidgetItem(AddressList);
    setPairRow(*row, editorrows::paddedByCharacters(alias, address), alias, address);
    NewAlias->clear();
    NewAddress->clear();
    returnToBrowsing();
}

void frmAddress::CancelButton_Click() {
    returnToBrowsing();
}

// The table is read again from the file, so that it reflects what was saved.
void frmAddress::QuitButton_Click() {
    book_.LoadAddressBook();
    close();
}

bool frmAddress::SaveAddressBook(const QList<AddressBook::Entry>& entries) {
    QStringList texts;
    for (const AddressBook::Entry& e : entries)
        texts << e.alias << e.address;
    if (refuseUnstorable(prompts_, texts, true, AddressBook::kFileName))
        return false;
    return !reportSaveFailure(prompts_, book_.SaveAddressBook(entries), AddressBook::kFileName);
}

QList<AddressBook::Entry> frmAddress::rowPairs() const {
    QList<AddressBook::Entry> pairs;
    for (int i = 0; i < AddressList->count(); ++i)
        pairs.append({firstOf(*AddressList->item(i)), secondOf(*AddressList->item(i))});
    return pairs;
}
