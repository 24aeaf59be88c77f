#pragma once

#include <QDialog>
#include <QString>

class MailPassword;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks at start for the password of the mail login when the keyring cannot give it (there is none,
// or it holds no password for the login). The window holds nothing: it is shown without a modal
// loop, so the new-message check and the outbox go on while it is open, and mail that needs the
// password waits in the outbox until OK. The password is kept in memory, and in the keyring when
// there is one; Cancel leaves it to be given later in 詳細….
class frmMailPassword final : public QDialog {
    Q_OBJECT
public:
    frmMailPassword(MailPassword& password, QString user, QString server, QWidget* parent = nullptr);

    // Opens the window (one at a time) whenever the keyring answers at start that it cannot give the
    // password of `user` at `server`; the two are read when it answers.
    static void askWhenNeeded(MailPassword& password, const QString& user, const QString& server,
                              QWidget* parent);

    QLabel* lblPrompt = nullptr;       // what is asked, naming the login and the server
    QLineEdit* txtPassword = nullptr;  // the password, shown as dots
    QPushButton* cmdOk = nullptr;      // keeps the password
    QPushButton* cmdCancel = nullptr;  // goes on without it

private:
    void cmdOk_Click();

    MailPassword& password_;
    QString user_;
    QString server_;
};
