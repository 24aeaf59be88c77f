#pragma once

#include <QPixmap>
#include <QWidget>

// A picture box that keeps what is drawn on it: drawing goes into a canvas the size of the box (less
// its border), painted whenever the box is shown or uncovered. Mouse positions count from the
// canvas's top-left corner.
class PictureBox final : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setBackColor(const QColor& color);
    // A single-line border around the canvas; none unless asked for.
    void setBorder(bool single);
    int borderWidth() const { return border_; }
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
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap canvas_;
    QColor back_ = Qt::white;
    QString shownText_;
    int border_ = 0;
};
