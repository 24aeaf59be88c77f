#pragma once

#include <QDialog>
#include <QString>

class Prompts;
class QComboBox;
class QLineEdit;
class QPushButton;

// The mail server's details as the settings dialog holds them until its OK: the port, the security
// of the connection ("none", "starttls", "tls"), the login user and a password typed in.
struct MailServerDetails {
    int port = 25;
    QString security;
    QString user;
    QString password; // empty: the password kept for the login stays as it is
};

// The mail server's details beside the settings dialog. OK copies them to the dialog's pending
// values; nothing reaches the options in memory or the keyring before the settings dialog's OK.
class frmMailServer final : public QDialog {
    Q_OBJECT
public:
    // `passwordKept`: a password is kept for the login, so an empty box leaves it as it is.
    frmMailServer(MailServerDetails& pending, bool passwordKept, Prompts& prompts, QWidget* parent = nullptr);

    QLineEdit* txtPort = nullptr;     // the server's port, 1 to 65535
    QComboBox* cboSecurity = nullptr; // "none", "starttls", "tls" as item data
    QLineEdit* txtUser = nullptr;     // the login; empty: no login
    QLineEdit* txtPassword = nullptr; // empty: the password stays as it is
    QPushButton* cmdOk = nullptr;     // takes the details into the settings dialog
    QPushButton* cmdCancel = nullptr; // leaves them as they were

private:
    void cmdOk_Click();

    MailServerDetails& pending_;
    Prompts& prompts_;
};
