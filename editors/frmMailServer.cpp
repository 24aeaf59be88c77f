/*
 * Edits a mail server's port, encryption, login and password in a dialog that works on a caller's
 * MailServerDetails. The constructor fills the controls from that struct, except for the password,
 * which is only hinted at. OK checks the port first and then the login against the encryption. The
 * struct is written only when both pass, so a refused OK or a Cancel leaves it unchanged.
 */
#include "editors/frmMailServer.h"

#include "editors/EditorControls.h"
#include "editors/WholeNumber.h"
#include "mail/SmtpDialogue.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace editorcontrols;

frmMailServer::frmMailServer(MailServerDetails& pending, bool passwordKept, Prompts& prompts, QWidget* parent)
    : QDialog(parent, kWindowFlags), pending_(pending), prompts_(prompts) {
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
    // The item data is what gets stored, and the label is only shown. The ports in the labels are
    // hints: choosing an entry does not change txtPort.
    cboSecurity->addItem(QStringLiteral("なし"), QStringLiteral("none"));
    cboSecurity->addItem(QStringLiteral("STARTTLS (ポート 587)"), QStringLiteral("starttls"));
    cboSecurity->addItem(QStringLiteral("TLS (ポート 465)"), QStringLiteral("tls"));
    label(this, QStringLiteral("lblUser"), QStringLiteral("ユーザー名"), plain, 165, 990, 1150, 240);
    txtUser = textBox(this, QStringLiteral("txtUser"), plain, 1380, 960, 2850, 270);
    label(this, QStringLiteral("lblPassword"), QStringLiteral("パスワード"), plain, 165, 1380, 1150, 240);
    txtPassword = textBox(this, QStringLiteral("txtPassword"), plain, 1380, 1350, 2850, 270);
    txtPassword->setEchoMode(QLineEdit::Password);
    // A password typed on an earlier OK and still pending counts as kept too. The box stays empty
    // either way, and only the placeholder tells the user that there is one.
    const bool kept = passwordKept || !pending_.password.isEmpty();
    txtPassword->setPlaceholderText(kept ? QStringLiteral("(保存済み)") : QString());
    cmdOk = button(this, QStringLiteral("cmdOk"), QStringLiteral("OK"), plain, 2295, 1860, 930, 375);
    cmdCancel =
        button(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), plain, 3390, 1860, 840, 375);
    cmdOk->setDefault(true);

    txtPort->setText(QString::number(pending_.port));
    // Case and outer blanks are ignored: " TLS " becomes "tls" and selects index 2. An empty or
    // unknown value gives -1 and falls back to index 0, "none".
    const int security = cboSecurity->findData(pending_.security.trimmed().toLower());
    cboSecurity->setCurrentIndex(security < 0 ? 0 : security);
    txtUser->setText(pending_.user);

    connect(cmdOk, &QPushButton::clicked, this, &frmMailServer::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmMailServer::cmdOk_Click() {
    // The port takes full-width digits as the settings dialog's number boxes do.
    const std::optional<int> port = wholeNumber(txtPort->text());
    // The empty optional is tested before it is read. 0 and 65536 are refused, 1 and 65535
    // accepted.
    if (!port || *port < 1 || *port > 65535) {
        warn(prompts_, QStringLiteral("ポート番号は 1 から 65535 までの数で入力してください。"));
        txtPort->setFocus();
        return;
    }
    const QString security = cboSecurity->currentData().toString();
    // Trimmed before the test below, so a name of blanks alone counts as no login and may go with
    // "none".
    const QString user = txtUser->text().trimmed();
    // The mail session never sends a login over a connection without encryption: say so now, with
    // its words, rather than at the first forward and at every retry after it.
    if (!user.isEmpty() && SmtpDialogue::securityOf(security) == SmtpDialogue::Security::None) {
        warn(prompts_, SmtpDialogue::kLoginNeedsTls);
        cboSecurity->setFocus();
        return;
    }
    // Assignments start only after the last check, so the caller never sees a new port beside an
    // old login.
    pending_.port = *port;
    pending_.security = security;
    pending_.user = user;
    // An empty box does not erase a pending password. The text is taken untrimmed, since blanks
    // can belong to a password.
    if (!txtPassword->text().isEmpty())
        pending_.password = txtPassword->text();
    accept();
}
