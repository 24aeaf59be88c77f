#pragma once

#include <QDialog>

class MailPassword;
class Prompts;
class QComboBox;
class QLineEdit;
class QPushButton;
class Settings;

// The mail server's details beside the settings dialog: the port, the security of the connection,
// the login user and its password. OK copies them to the options in memory; the password goes to
// the desktop's keyring (never to the settings file).
class frmMailServer final : public QDialog {
    Q_OBJECT
public:
    frmMailServer(Settings& settings, MailPassword& password, Prompts& prompts, QWidget* parent = nullptr);

    QLineEdit* txtPort = nullptr;
    QComboBox* cboSecurity = nullptr; // "none", "starttls", "tls" as item data
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPassword = nullptr; // empty: the password stays as it is
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void cmdOk_Click();

    Settings& settings_;
    MailPassword& password_;
    Prompts& prompts_;
};
