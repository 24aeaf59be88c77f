#pragma once

#include <QPixmap>
#include <QWidget>

// A picture box that keeps what is drawn on it: drawing goes into a canvas the size of the box,
// painted whenever the box is shown or uncovered.
class PictureBox final : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setBackColor(const QColor& color);
    QColor backColor() const { return back_; }
    // Clears the canvas to the background colour (and makes it the box's size).
    void clear();
    QPixmap& canvas() { return canvas_; }
    const QPixmap& canvas() const { return canvas_; }

    // The text drawn on the canvas, as assistive technology reads it; set by whoever draws it.
    void setShownText(const QString& text);
    const QString& shownText() const { return shownText_; }

signals:
    void mousePressed(QPoint pixelPosition, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap canvas_;
    QColor back_ = Qt::white;
    QString shownText_;
};
