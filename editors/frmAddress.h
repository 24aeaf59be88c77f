#pragma once

#include "editors/PairListEditor.h"

#include "mail/AddressBook.h"

class QLabel;
class QLineEdit;
class QListWidget;
class Prompts;

// The address book editor: adds, changes and deletes the aliases and addresses of address.dat,
// rewriting the file after every save and delete; forwarding reads the file at every lookup, so a
// saved change applies to the next forwarded page. Duplicate and empty aliases are accepted:
// forwarding uses the first entry of an alias.
class frmAddress final : public PairListEditor {
    Q_OBJECT
public:
    frmAddress(AddressBook& book, Prompts& prompts, QWidget* parent = nullptr);

    QLabel* Label3 = nullptr; // column heading "名前" (name)
    QLabel* Label4 = nullptr; // column heading "メールアドレス" (mail address)
    QListWidget* AddressList = nullptr;
    QLineEdit* NewAlias = nullptr;
    QLineEdit* NewAddress = nullptr;

    void QuitButton_Click() override;

private:
    void Load();
    atomicsaver::SaveResult writePairs(const QList<Pair>& pairs) override;
    QString fileName() const override;

    AddressBook& book_;
};
