#include "ui/PictureBox.h"

#include "ui/AccessibleWidgets.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    AccessibleWidgets::install();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setShownText(const QString& text) {
    if (text == shownText_)
        return;
    const QString before = std::exchange(shownText_, text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, text);
        QAccessible::updateAccessibility(&changed);
    }
}

void PictureBox::setBackColor(const QColor& color) {
    back_ = color;
    clear();
}

void PictureBox::setBorder(bool single) {
    border_ = single ? 1 : 0;
    clear();
}

void PictureBox::clear() {
    // A canvas of the right size is kept and filled: the message pane clears at every message shown,
    // and a new pixmap each time is a fresh allocation of the whole picture to be faulted in.
    const QSize inner = (size() - QSize(2 * border_, 2 * border_)).expandedTo(QSize(1, 1));
    if (canvas_.isNull() || canvas_.size() != inner)
        canvas_ = QPixmap(inner);
    canvas_.fill(back_);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), back_);
    p.drawPixmap(border_, border_, canvas_);
    if (border_ > 0) {
        p.setPen(QPen(palette().color(QPalette::Dark), border_));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void PictureBox::resizeEvent(QResizeEvent*) {
    // Growing keeps what was drawn; the new area is background.
    const QSize inner = size() - QSize(2 * border_, 2 * border_);
    if (canvas_.size().width() < inner.width() || canvas_.size().height() < inner.height()) {
        QPixmap grown(inner.expandedTo(canvas_.size()));
        grown.fill(back_);
        QPainter p(&grown);
        p.drawPixmap(0, 0, canvas_);
        p.end();
        canvas_ = grown;
    }
    emit resized();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->position().toPoint() - QPoint(border_, border_), event->button());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is not a press of its own (the first one was reported):
    // a double click on a link opens it once.
    event->accept();
}
