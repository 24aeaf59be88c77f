#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "mail/AddressBook.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Prompts;

// The address book editor: adds, changes and deletes the aliases and addresses of address.dat,
// rewriting the file after every save and delete; forwarding reads the file at every lookup, so a
// saved change applies to the next forwarded page. Each row of the list keeps the alias and
// address it shows, so what is saved is what was entered.
class frmAddress final : public QDialog {
    Q_OBJECT
public:
    frmAddress(AddressBook& book, Prompts& prompts, QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* AddressList = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* NewAlias = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* NewAddress = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* QuitButton = nullptr;

    // "NEW" while a new entry is being entered, empty otherwise.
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
    // Rewrites address.dat with these entries. A refused or failed save shows why and returns
    // false, leaving file, table and list as they were.
    bool SaveAddressBook(const QList<AddressBook::Entry>& entries);
    QList<AddressBook::Entry> rowPairs() const;

    AddressBook& book_;
    Prompts& prompts_;
};
