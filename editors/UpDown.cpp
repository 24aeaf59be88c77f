/*
 * Turns arrow clicks into a new number in the text box beside it. Both arrows go through stepBy,
 * which reads the box afresh at every click, so the box itself holds the only copy of the value.
 * The box is held by reference and must outlive the clicks.
 */
#include "editors/UpDown.h"

#include "editors/WholeNumber.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

UpDown::UpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum) {
    upButton = new QToolButton(this);
    upButton->setObjectName(QStringLiteral("up"));
    upButton->setArrowType(Qt::UpArrow);
    downButton = new QToolButton(this);
    downButton->setObjectName(QStringLiteral("down"));
    downButton->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {upButton, downButton}) {
        b->setAutoRepeat(true);
        // Keeps the keyboard focus in the text box while the arrows are clicked.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(upButton, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(downButton, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::stepUp() {
    stepBy(1);
}
void UpDown::stepDown() {
    stepBy(-1);
}

void UpDown::stepBy(int steps) {
    const std::optional<int> shown = wholeNumber(buddy_.text());
    // The inner clamp comes before the step: with bounds 0 to 10, a typed 15 steps down to 9,
    // where clamping only afterwards would give 10.
    const int to =
        shown ? std::clamp(std::clamp(*shown, minimum_, maximum_) + steps * kIncrement, minimum_, maximum_)
              : minimum_;
    buddy_.setText(QString::number(to));
}

// The two arrows share the height, the upper one on top.
void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int upper = height() / 2;
    upButton->setGeometry(0, 0, width(), upper);
    // The lower arrow takes the odd pixel: a height of 25 splits into 12 and 13.
    downButton->setGeometry(0, upper, width(), height() - upper);
}
