/*
 * Shows a small window that asks for the mail login's password and hands it to the shared
 * MailPassword object. A signal from that object opens the window through the handler
 * askWhenNeeded installs, and OK passes the text back with the login and server the window was
 * built with.
 */
#include "editors/frmMailPassword.h"

#include "editors/EditorControls.h"
#include "mail/MailPassword.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace editorcontrols;

frmMailPassword::frmMailPassword(MailPassword& password, QString user, QString server, QWidget* parent)
    : QDialog(parent, kWindowFlags), password_(password), user_(std::move(user)), server_(std::move(server)) {
    setObjectName(QStringLiteral("frmMailPassword"));
    setWindowTitle(QStringLiteral("メールのパスワード"));
    setWindowModality(Qt::NonModal);
    setFixedSize(twips::rect(0, 0, 4560, 1950).size());
    const QFont plain = designedFont(fontnames::PGothic, 9);
    // Both names go into one arg call, so a "%2" inside a server name is not replaced by the user
    // name.
    lblPrompt = label(this, QStringLiteral("lblPrompt"),
                      QStringLiteral("メールサーバー %1 のユーザー %2 のパスワードを入力してください。"
                                     "入力するまで、転送するメールは送信待ちのまま残ります。")
                          .arg(server_.trimmed(), user_.trimmed()),
                      plain, 165, 150, 4230, 720);
    lblPrompt->setWordWrap(true);
    txtPassword = textBox(this, QStringLiteral("txtPassword"), plain, 165, 960, 4230, 270);
    txtPassword->setEchoMode(QLineEdit::Password);
    cmdOk = button(this, QStringLiteral("cmdOk"), QStringLiteral("OK"), plain, 2295, 1410, 930, 375);
    cmdCancel =
        button(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), plain, 3390, 1410, 840, 375);
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmMailPassword::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmMailPassword::cmdOk_Click() {
    // OK on an empty box closes the window and leaves the password as it was.
    if (!txtPassword->text().isEmpty())
        password_.set(user_, server_, txtPassword->text());
    txtPassword->clear();
    accept();
}

void frmMailPassword::askWhenNeeded(MailPassword& password, const QString& user, const QString& server,
                                    QWidget* parent) {
    // The handler holds references, so the password object and both strings must outlive the
    // connection, which ends when the parent is destroyed.
    QObject::connect(&password, &MailPassword::entryNeeded, parent,
                     [&password, &user, &server, parent, open = QPointer<frmMailPassword>()]() mutable {
                         // The QPointer becomes null once the closed window is deleted, so a later
                         // signal opens a new one.
                         if (open) {
                             open->raise();
                             return;
                         }
                         open = new frmMailPassword(password, user, server, parent);
                         open->setAttribute(Qt::WA_DeleteOnClose);
                         open->show();
                     });
}
