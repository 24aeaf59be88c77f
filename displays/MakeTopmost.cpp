#include "displays/MakeTopmost.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void MakeTopmost(QWidget& window) {
#ifdef Q_OS_WIN
    // The window keeps its place and size; the result is not used.
    SetWindowPos(reinterpret_cast<HWND>(window.winId()), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
#endif
    // Qt keeps the hint across the native window's re-creation, and on other systems it is the way
    // to stay on top.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
