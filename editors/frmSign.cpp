#include "editors/frmSign.h"

#include "editors/EditorControls.h"
#include "mail/MailText.h"
#include "text/AtomicSaver.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

using namespace editorcontrols;

frmSign::frmSign(QString path, Prompts& prompts, QWidget* parent)
    : QDialog(parent, kWindowFlags), path_(std::move(path)), prompts_(prompts) {
    setObjectName(QStringLiteral("frmSign"));
    setWindowTitle(QStringLiteral("ｼｸﾞﾈﾁｬ編集"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    // Placed where the window system puts new windows.
    setFixedSize(twips::rect(0, 0, 7905, 3120).size());

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(designedFont(fontnames::PGothic, 11.25));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setGeometry(twips::rect(90, 90, 7740, 2415));

    const QFont buttonFont = designedFont(fontnames::PGothic, 9, true);
    Command1 =
        button(this, QStringLiteral("Command1"), QStringLiteral("OK"), buttonFont, 5910, 2610, 840, 420);
    Command2 =
        button(this, QStringLiteral("Command2"), QStringLiteral("Cansel"), buttonFont, 6810, 2610, 840, 420);
    connect(Command1, &QPushButton::clicked, this, &frmSign::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSign::Command2_Click);

    Load();
}

// Each line of the file and a line end; a missing or unreadable file leaves the box empty.
void frmSign::Load() {
    QString text;
    for (const QString& line : mailtext::readSignature(path_))
        text += line + u'\n';
    Text1->setPlainText(text);
}

namespace {

// The box's text with its line breaks as LF and every other character as typed: the plain text of
// the editor would turn a no-break space into a blank, a character code page 932 cannot hold
// passing unseen.
QString boxText(const QPlainTextEdit& box) {
    QString text = box.document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

} // namespace

QString frmSign::fileText(const QString& boxText) {
    QString text = boxText;
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (!text.isEmpty() && !text.endsWith(u"\r\n"))
        text += u"\r\n";
    return text;
}

void frmSign::Command1_Click() {
    const QString fileName = QFileInfo(path_).fileName();
    const QString text = boxText(*Text1);
    if (refuseUnstorable(prompts_, {text}, false, fileName))
        return;
    if (reportSaveFailure(prompts_, atomicsaver::saveCp932Text(path_, fileText(text)), fileName))
        return;
    close();
}

void frmSign::Command2_Click() {
    close();
}
