#include "displays/DisplayWindow.h"

#include "displays/ExternalDisplays.h"
#include "ui/Colors.h"
#include "ui/PictureBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

DisplayWindow::DisplayWindow(ExternalDisplays& displays, const QString& caption, const QColor& designedColor)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      displays_(displays), foreColor_(designedColor) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    // The window looks the same whether it is the active one or not, so becoming active (a click
    // on its surface does that) does not repaint it: the small panel's repaint would put the
    // newest message in place of the one on view.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        pal.setBrush(QPalette::Inactive, r, pal.brush(QPalette::Active, r));
    }
    setPalette(pal);
    setAutoFillBackground(true);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setBackColor(Qt::black);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    Picture1->installEventFilter(this);
}

bool DisplayWindow::eventFilter(QObject* watched, QEvent* event) {
    // A window framed by the desktop where it stands (the frame put around it, not it moved into
    // the frame) is not moved; its exposure after framing says the frame is known.
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        fitFrameToOuter();
    // A click on the surface toggles the timer. The second press of a double-click arrives as the
    // double-click alone and is no click of its own, so a double-click toggles once.
    if (watched == Picture1 && event->type() == QEvent::MouseButtonPress) {
        if (Timer1->isActive())
            Timer1->stop();
        else
            Timer1->start();
    }
    return QWidget::eventFilter(watched, event);
}

DisplayWindow::~DisplayWindow() = default;

void DisplayWindow::applyColorSetting() {
    if (const std::optional<quint32> literal = displays_.textColor())
        foreColor_ = fromBgr(*literal);
}

void DisplayWindow::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    event->accept();
}

// Escape closes the window, as its close box does: the large ones cover the screen and stay on top.
void DisplayWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DisplayWindow::placeOuter(const QRect& outer) {
    outer_ = outer;
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    setGeometry(outer.marginsRemoved(margins));
    fitPending_ = margins.isNull();
}

// The desktop reports the frame it gave the window when it has framed the window and moved it
// inside the frame (X11), or by the time the window is shown.
void DisplayWindow::fitFrameToOuter() {
    if (!fitPending_ || !windowHandle())
        return;
    const QMargins margins = windowHandle()->frameMargins();
    if (margins.isNull())
        return;
    fitPending_ = false;
    setGeometry(outer_.marginsRemoved(margins));
}

void DisplayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    fitFrameToOuter();
}

void DisplayWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitFrameToOuter();
}
