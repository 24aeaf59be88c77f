/*
 * Builds the address book window and converts between the book's entries and the pairs the shared
 * list editor works on. The constructor makes the controls, hands them to the base class and then
 * fills the list from the file. From there the base class runs the editing and calls back
 * writePairs with the full set of pairs whenever the file is to be rewritten. An alias travels as
 * a pair's first text and an address as its second, in both directions.
 */
#include "editors/frmAddress.h"

#include "editors/EditorControls.h"
#include "editors/EditorRows.h"
#include "text/AtomicSaver.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace editorcontrols;

// The book is kept by reference, so it must outlive the window.
frmAddress::frmAddress(AddressBook& book, Prompts& prompts, QWidget* parent)
    : PairListEditor(QStringLiteral("frmAddress"), QStringLiteral("アドレス帳"), 2385, 2295, 6510, 4125,
                     prompts, parent),
      book_(book) {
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

    // Comes after all six buttons exist, since the base class connects them here, and before Load,
    // whose fillList needs the list handed over.
    attachControls(AddressList, NewAlias, NewAddress);
    Load();
}

// Reads the file anew before copying the entries, so the rows start from what is on disk and not
// from an older table.
void frmAddress::Load() {
    book_.LoadAddressBook();
    QList<Pair> pairs;
    for (const AddressBook::Entry& e : book_.entries())
        pairs.append({e.alias, e.address});
    fillList(pairs, editorrows::paddedByCharacters);
}

// The table is read again from the file, so that it reflects what was saved.
void frmAddress::QuitButton_Click() {
    book_.LoadAddressBook();
    close();
}

// Keeps the pairs in list order, which matters when an alias occurs twice, as forwarding takes the
// first. The result goes back to the base class, which reports a refused or failed save.
atomicsaver::SaveResult frmAddress::writePairs(const QList<Pair>& pairs) {
    QList<AddressBook::Entry> entries;
    for (const Pair& p : pairs)
        entries.append({p.first, p.second});
    return book_.SaveAddressBook(entries);
}

QString frmAddress::fileName() const {
    return AddressBook::kFileName;
}
