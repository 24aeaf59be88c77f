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

void PictureBox::clear() {
    canvas_ = QPixmap(size().expandedTo(QSize(1, 1)));
    canvas_.fill(back_);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), back_);
    p.drawPixmap(0, 0, canvas_);
}

void PictureBox::resizeEvent(QResizeEvent*) {
    // Growing keeps what was drawn; the new area is background.
    if (canvas_.size().width() < width() || canvas_.size().height() < height()) {
        QPixmap grown(size().expandedTo(canvas_.size()));
        grown.fill(back_);
        QPainter p(&grown);
        p.drawPixmap(0, 0, canvas_);
        p.end();
        canvas_ = grown;
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->position().toPoint(), event->button());
}
