#include "editors/frmMailServer.h"

#include "app/Settings.h"
#include "editors/EditorControls.h"
#include "mail/MailPassword.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace editorcontrols;

frmMailServer::frmMailServer(Settings& settings, MailPassword& password, Prompts& prompts, QWidget* parent)
    : QDialog(parent, kWindowFlags), settings_(settings), password_(password), prompts_(prompts) {
    setObjectName(QStringLiteral("frmMailServer"));
    setWindowTitle(QStringLiteral("メールサーバーの詳細"));
    setFixedSize(twips::rect(0, 0, 4560, 2400).size());
    const QFont plain = designedFont(fontnames::PGothic, 9);
    label(this, QStringLiteral("lblPort"), QStringLiteral("ポート"), plain, 165, 180, 1050, 240);
    txtPort = textBox(this, QStringLiteral("txtPort"), plain, 1380, 150, 900, 270);
    label(this, QStringLiteral("lblSecurity"), QStringLiteral("暗号化"), plain, 165, 570, 1050, 240);
    cboSecurity = new QComboBox(this);
    cboSecurity->setObjectName(QStringLiteral("cboSecurity"));
    cboSecurity->setFont(plain);
    cboSecurity->setGeometry(twips::rect(1380, 540, 2850, 300));
    cboSecurity->addItem(QStringLiteral("なし"), QStringLiteral("none"));
    cboSecurity->addItem(QStringLiteral("STARTTLS (ポート 587)"), QStringLiteral("starttls"));
    cboSecurity->addItem(QStringLiteral("TLS (ポート 465)"), QStringLiteral("tls"));
    label(this, QStringLiteral("lblUser"), QStringLiteral("ユーザー名"), plain, 165, 990, 1150, 240);
    txtUser = textBox(this, QStringLiteral("txtUser"), plain, 1380, 960, 2850, 270);
    label(this, QStringLiteral("lblPassword"), QStringLiteral("パスワード"), plain, 165, 1380, 1150, 240);
    txtPassword = textBox(this, QStringLiteral("txtPassword"), plain, 1380, 1350, 2850, 270);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setPlaceholderText(password_.password().isEmpty() ? QString()
                                                                   : QStringLiteral("(保存済み)"));
    cmdOk = button(this, QStringLiteral("cmdOk"), QStringLiteral("OK"), plain, 2295, 1860, 930, 375);
    cmdCancel =
        button(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), plain, 3390, 1860, 840, 375);
    cmdOk->setDefault(true);

    txtPort->setText(QString::number(settings_.MailPort));
    const int security = cboSecurity->findData(settings_.MailSecurity.trimmed().toLower());
    cboSecurity->setCurrentIndex(security < 0 ? 0 : security);
    txtUser->setText(settings_.MailUser);

    connect(cmdOk, &QPushButton::clicked, this, &frmMailServer::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmMailServer::cmdOk_Click() {
    bool ok = false;
    const int port = txtPort->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        warn(prompts_, QStringLiteral("ポート番号は 1 から 65535 までの数で入力してください。"));
        txtPort->setFocus();
        return;
    }
    settings_.MailPort = port;
    settings_.MailSecurity = cboSecurity->currentData().toString();
    settings_.MailUser = txtUser->text().trimmed();
    if (!txtPassword->text().isEmpty() && !settings_.MailUser.isEmpty())
        password_.set(settings_.MailUser, settings_.Server, txtPassword->text());
    accept();
}
