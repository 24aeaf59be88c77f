#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A spinner beside a text box: each click of an arrow changes the number in the box by the step,
// within the bounds. A box that holds no number is set to the lower bound.
class UpDown final : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;

public slots:
    void stepUp();
    void stepDown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void stepBy(int steps);

    QLineEdit& buddy_;
    int minimum_;
    int maximum_;
    static constexpr int kIncrement = 1;
};
