#include "app/frmInform.h"

#include "ui/AccessibleWidgets.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QAccessible>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

frmInform::frmInform(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    AccessibleWidgets::install();
    setObjectName(QStringLiteral("frmInform"));
    setWindowTitle(QStringLiteral("新着メッセージあり"));
    setModal(false);
    setFixedSize(twips::toPixels(3615), twips::toPixels(1215));
    setDesignedColours(*this, QPalette::Window, QColor(0, 255, 255));
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("新着メッセージが届きました！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(designedFont(fontnames::PGothic, 11.25, true));
    Label1->setAutoFillBackground(false); // transparent: the dialog's cyan shows through
    Label1->setGeometry(twips::rect(270, 300, 3090, 255));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Pictures::arrivalPicture());
    Image1->setGeometry(twips::rect(315, 570, 480, 480));
    Image1->setAccessibleName(Label1->text());

    Command1 = new QPushButton(QStringLiteral("ＯＫ"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(designedFont(fontnames::PGothic, 9, true));
    Command1->setGeometry(twips::rect(2385, 750, 780, 375));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

void frmInform::prepare() {
    ensurePolished();
    winId();
    QPixmap picture(size());
    render(&picture);
}

void frmInform::done(int result) {
    // Hidden, not closed: the window system's window of the dialog, its title and its icon are made
    // once, not again at every arrival the user has answered. The results are reported as a
    // closed dialog reports them.
    setResult(result);
    hide();
    if (result == Accepted)
        emit accepted();
    else if (result == Rejected)
        emit rejected();
    emit finished(result);
}

void frmInform::announce() {
    if (!isVisible())
        show();
    raise();
    activateWindow();
    // Assistive technology hears the arrival even when the dialog was already open.
    QAccessibleEvent arrived(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&arrived);
}
