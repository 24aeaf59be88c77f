/*
 * Clears only the minimized flag before showing, so a maximized window returns maximized; null is
 * ignored.
 */
#include "mainwindow/BringForward.h"

#include <QWidget>

void bringForward(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
