#include "mainwindow/frmFind.h"

#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmFind::frmFind(Channels& channels, MessageList& list, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      channels_(channels), list_(list) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("ﾒｯｾｰｼﾞ検索"));
    // Closing discards the dialog: the next opening starts with an empty keyword.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    setFixedSize(twips::rect(0, 0, 4395, 1275).size());
    setDesignedColours(*this, QPalette::Window, QColor(255, 192, 128));
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("検索ｷｰﾜｰﾄﾞ"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(designedFont(fontnames::PGothic, 11.25, true)); // no background of its own: transparent
    Label1->setGeometry(twips::rect(165, 240, 1320, 255));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(designedFont(fontnames::PGothic, 11.25));
    Text1->setGeometry(twips::rect(1560, 165, 2640, 360));
    Label1->setBuddy(Text1); // the keyword box is named by its label
    Text1->setAccessibleName(Label1->text());

    const QFont buttonFont = designedFont(fontnames::PGothic, 9, true);
    Command1 = new QPushButton(QStringLiteral("検索"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(buttonFont);
    Command1->setGeometry(twips::rect(2295, 735, 885, 405));
    Command1->setDefault(true); // Enter in the keyword box searches

    Command2 = new QPushButton(QStringLiteral("閉じる"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setFont(buttonFont);
    Command2->setGeometry(twips::rect(3315, 720, 870, 420));
    Command2->setAutoDefault(false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QRect imageRect = twips::rect(480, 630, 480, 480);
    Image1->setGeometry(imageRect);
    Image1->setPixmap(Pictures::pixmap(Pictures::Find, imageRect.width()));
    Image1->setAccessibleName(windowTitle());

    connect(Command1, &QPushButton::clicked, this, &frmFind::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmFind::Command2_Click);
}

void frmFind::Command1_Click() {
    // The list is filled when the reading is in; without the card's volume the program is ending.
    channels_.SearchKeyword(Text1->text(), [this] { list_.FillMessageList(); });
}

void frmFind::Command2_Click() {
    close();
}
