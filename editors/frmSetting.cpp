#include "editors/frmSetting.h"

#include "editors/EditorControls.h"
#include "editors/UpDown.h"
#include "editors/WholeNumber.h"
#include "settings/Settings.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace editorcontrols;

namespace {

const QColor kBackground = fromBgr(0x0080FF80);

// The map programs the dialog offers, in their order.
const QStringList kMapPrograms = {
    QStringLiteral("使用しない"),       QStringLiteral("ProAtlas97東海版"),
    QStringLiteral("ProAtlas97近畿版"), QStringLiteral("ProAtlas97首都圏版"),
    QStringLiteral("ProAtlas97広域版"), QStringLiteral("ProAtlas98東海版"),
    QStringLiteral("ProAtlas98近畿版"), QStringLiteral("ProAtlas98首都圏版"),
    QStringLiteral("ProAtlas98広域版"),
};

QGroupBox* frame(QWidget* parent, const QString& name, const QString& title, const QFont& font, int left,
                 int top, int width, int height) {
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(name);
    f->setFont(font);
    f->setGeometry(twips::rect(left, top, width, height));
    fillBackground(f, kBackground);
    return f;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* box = new QCheckBox(parent); // only the box shows
    box->setObjectName(name);
    box->setGeometry(twips::rect(left, top, width, height));
    return box;
}

} // namespace

frmSetting::frmSetting(Settings& settings, Prompts& prompts, Actions actions, QWidget* parent)
    : QDialog(parent, kWindowFlags), settings_(settings), prompts_(prompts), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("環境設定"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    move(twips::toPixels(2580), twips::toPixels(2490));
    setFixedSize(twips::rect(0, 0, 4560, 4950).size());
    fillBackground(this, kBackground);
    createControls();
    Load();
    // Connected after the values are shown: filling the list must not change "MapType".
    connect(Combo1, &QComboBox::currentTextChanged, this, &frmSetting::Combo1_Change);
}

void frmSetting::createControls() {
    const QFont plain = designedFont(fontnames::PGothic, 9);
    const QFont bold = designedFont(fontnames::PGothic, 9, true);
    setFont(plain);

    Frame1 =
        frame(this, QStringLiteral("Frame1"), QStringLiteral("ﾒｯｾｰｼﾞ外部表示"), bold, 120, 255, 4320, 1125);
    Label3 =
        label(Frame1, QStringLiteral("Label3"), QStringLiteral("表示ﾒｯｾｰｼﾞ数"), plain, 330, 345, 1200, 270);
    Label4 = label(Frame1, QStringLiteral("Label4"), QStringLiteral("最新から"), plain, 1890, 360, 855, 255);
    Text1 = textBox(Frame1, QStringLiteral("Text1"), plain, 2775, 345, 510, 270);
    UpDown1 = new UpDown(*Text1, kMsgNumMinimum, kMsgNumMaximum, Frame1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(twips::rect(3285, 345, 240, 270));
    Label5 = label(Frame1, QStringLiteral("Label5"), QStringLiteral("件"), plain, 3630, 383, 360, 195);
    for (QLabel* l : {Label3, Label5})
        fillBackground(l, kBackground);
    Label2 = label(Frame1, QStringLiteral("Label2"), QStringLiteral("表示速度"), plain, 330, 735, 1155, 240);
    Label8 = label(Frame1, QStringLiteral("Label8"), QStringLiteral("遅い"), plain, 1890, 750, 420, 210);
    HScroll1 = new QScrollBar(Qt::Horizontal, Frame1);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(twips::rect(2325, 765, 1455, 180));
    Label9 = label(Frame1, QStringLiteral("Label9"), QStringLiteral("速い"), plain, 3825, 743, 375, 225);

    Frame2 =
        frame(this, QStringLiteral("Frame2"), QStringLiteral("新着ﾒｯｾｰｼﾞﾁｪｯｸ"), bold, 120, 1530, 4320, 1155);
    Label6 =
        label(Frame2, QStringLiteral("Label6"), QStringLiteral("新着ﾒｯｾｰｼﾞ通知"), plain, 345, 345, 1650, 195);
    Check1 = checkBox(Frame2, QStringLiteral("Check1"), 2175, 330, 240, 225);
    Label1 =
        label(Frame2, QStringLiteral("Label1"), QStringLiteral("新着ﾁｪｯｸ時間"), plain, 345, 720, 1110, 180);
    Text2 = textBox(Frame2, QStringLiteral("Text2"), plain, 2175, 675, 390, 270);
    UpDown2 = new UpDown(*Text2, kCheckMinimum, kCheckMaximum, Frame2);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    UpDown2->setGeometry(twips::rect(2565, 675, 240, 270));
    Label7 = label(Frame2, QStringLiteral("Label7"), QStringLiteral("分間隔"), plain, 2940, 735, 780, 240);

    // The server row of this frame keeps its designed place; further mail options of the server
    // attach beside Text3.
    Frame3 =
        frame(this, QStringLiteral("Frame3"), QStringLiteral("ｲﾝﾀｰﾈｯﾄﾒｰﾙ変換"), bold, 120, 2805, 4320, 1485);
    Label10 =
        label(Frame3, QStringLiteral("Label10"), QStringLiteral("ﾒｰﾙｻｰﾊﾞ名"), plain, 165, 360, 1050, 240);
    Text3 = textBox(Frame3, QStringLiteral("Text3"), plain, 1260, 330, 2850, 270);
    Label12 = label(Frame3, QStringLiteral("Label12"), QStringLiteral("ﾒｰﾙｱﾄﾞﾚｽ"), plain, 165, 750, 990, 210);
    Text5 = textBox(Frame3, QStringLiteral("Text5"), plain, 1260, 690, 2850, 270);
    Label13 =
        label(Frame3, QStringLiteral("Label13"), QStringLiteral("ｼｸﾞﾈﾁｬ付加"), plain, 165, 1110, 1035, 255);
    Check2 = checkBox(Frame3, QStringLiteral("Check2"), 1260, 1110, 225, 195);
    Command3 =
        button(Frame3, QStringLiteral("Command3"), QStringLiteral("編集"), plain, 2505, 1072, 885, 270);
    // The server's row is full width, so its details button stands at the frame's last row, right
    // of 編集 and flush with the server's box; the designed controls keep their places.
    if (actions_.openMailServer) {
        cmdMailServer = button(Frame3, QStringLiteral("cmdMailServer"), QStringLiteral("詳細…"), plain, 3480,
                               1072, 630, 270);
        connect(cmdMailServer, &QPushButton::clicked, this, [this] { actions_.openMailServer(mailServer_); });
    }

    // The map program's frame lies below the window's lower edge and is never shown.
    Frame4 = frame(this, QStringLiteral("Frame4"), QStringLiteral("地図ソフト"), bold, 75, 5100, 4185, 870);
    Label15 = label(Frame4, QStringLiteral("Label15"), QStringLiteral("ソフト名"), plain, 195, 135, 750, 255);
    Combo1 = new QComboBox(Frame4);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setFont(plain);
    Combo1->setGeometry(twips::rect(1035, 105, 2760, 300));
    Frame4->hide();

    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("OK"), bold, 2295, 4425, 930, 450);
    Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("Cancel"), bold, 3420, 4425, 840, 450);

    connect(Command1, &QPushButton::clicked, this, &frmSetting::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSetting::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmSetting::Command3_Click);
}

void frmSetting::Load() {
    // The display windows close, so that they take the new count and speed when next opened.
    if (actions_.closeDisplayWindows)
        actions_.closeDisplayWindows();
    HScroll1->setRange(0, 100);
    HScroll1->setPageStep(20);
    HScroll1->setSingleStep(5);
    Combo1->addItems(kMapPrograms);

    Combo1->setCurrentText(settings_.MapType);
    // A stored speed outside the bar's range shows at the nearer end.
    HScroll1->setValue(settings_.Medium_Interval);
    Text1->setText(QString::number(settings_.MsgNum));
    Check1->setChecked(settings_.Alarm == 1);
    Text2->setText(QString::number(settings_.Check));
    Text3->setText(settings_.Server);
    Text5->setText(settings_.MailAddress);
    Check2->setChecked(settings_.Signature == 1);
    mailServer_ = {settings_.MailPort, settings_.MailSecurity, settings_.MailUser, QString()};
}

void frmSetting::Combo1_Change() {
    settings_.MapType = Combo1->currentText();
}

std::optional<qint16> frmSetting::numberIn(QLineEdit* box, const UpDown* spinner, const QString& caption) {
    const std::optional<int> n = wholeNumber(box->text());
    if (n && *n >= spinner->minimum() && *n <= spinner->maximum())
        return static_cast<qint16>(*n);
    warn(prompts_, QStringLiteral("%1には %2 から %3 までの整数を入れてください。")
                       .arg(caption)
                       .arg(spinner->minimum())
                       .arg(spinner->maximum()));
    box->setFocus();
    box->selectAll();
    return std::nullopt;
}

// Every box is checked before anything is copied: a refused OK changes no setting and keeps the
// dialog open.
void frmSetting::Command1_Click() {
    const std::optional<qint16> msgNum = numberIn(Text1, UpDown1, QStringLiteral("表示ﾒｯｾｰｼﾞ数"));
    if (!msgNum)
        return;
    const std::optional<qint16> check = numberIn(Text2, UpDown2, QStringLiteral("新着ﾁｪｯｸ時間"));
    if (!check)
        return;
    // The server and the address go into every forwarded mail, which is written in Shift_JIS.
    for (const auto& [box, caption] :
         {std::pair{Text3, QStringLiteral("ﾒｰﾙｻｰﾊﾞ名")}, std::pair{Text5, QStringLiteral("ﾒｰﾙｱﾄﾞﾚｽ")}}) {
        if (refuseUnstorable(prompts_, {box->text()}, false, caption)) {
            box->setFocus();
            return;
        }
    }

    settings_.Velocity = 50;
    settings_.Medium_Interval = static_cast<qint16>(HScroll1->value());
    settings_.MsgNum = *msgNum;
    settings_.Alarm = Check1->isChecked() ? 1 : 0;
    settings_.Check = *check;
    settings_.Server = Text3->text();
    settings_.MailAddress = Text5->text();
    settings_.Signature = Check2->isChecked() ? 1 : 0;
    settings_.MapType = Combo1->currentText();
    settings_.SepalateType = QStringLiteral("none");
    settings_.TimeLag = 2;
    // The server details edited in 詳細… take effect with the rest, and a password typed there is
    // filed under the server and user now current, so the next start finds it.
    settings_.MailPort = mailServer_.port;
    settings_.MailSecurity = mailServer_.security;
    settings_.MailUser = mailServer_.user;
    if (!mailServer_.password.isEmpty() && !settings_.MailUser.isEmpty() && actions_.storePassword)
        actions_.storePassword(settings_.MailUser, settings_.Server, mailServer_.password);
    close();
}

void frmSetting::Command2_Click() {
    close();
}

void frmSetting::Command3_Click() {
    if (actions_.openSignatureEditor)
        actions_.openSignatureEditor();
}
