#pragma once

#include <QColor>
#include <QWidget>

class ExternalDisplays;
class PictureBox;
class QTimer;

// What the four display windows share: a black window with its display surface Picture1 and its
// timer Timer1. A click on the surface stops the timer, the next one starts it again; closing the
// window stops it.
class DisplayWindow : public QWidget {
    Q_OBJECT
public:
    ~DisplayWindow() override;

    // The window's load handler: run once, before the window is first shown. The owner has already
    // closed the other display windows.
    virtual void load() = 0;
    // Shows the window as designed (some open maximised).
    virtual void showDesigned() { show(); }

    PictureBox* Picture1 = nullptr; // the board or panel the messages are drawn on
    QTimer* Timer1 = nullptr;       // the step of the scrolling or flashing, at the display speed
    // The colour the surface's text is drawn in now.
    QColor foreColor() const { return foreColor_; }

protected:
    // `designedColor` is the surface's text colour as designed.
    DisplayWindow(ExternalDisplays& displays, const QString& caption, const QColor& designedColor);

    // The surface's text colour from "Color"; a value other than the three colours leaves the colour
    // as it is (the designed one, since only a stored setting can hold such a value).
    void applyColorSetting();
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

    // Places the window so that its outer rectangle, frame included, is `outer` (pixels), as the
    // design places it. The frame is known only once the desktop has framed the window (on X11
    // after it is mapped, the frame is none before): until then the window takes the whole
    // rectangle, and it is placed again, inside its frame, as soon as the frame is known.
    void placeOuter(const QRect& outer);

    ExternalDisplays& displays_;
    QColor foreColor_;

private:
    void fitFrameToOuter();

    QRect outer_;
    bool fitPending_ = false;
};
