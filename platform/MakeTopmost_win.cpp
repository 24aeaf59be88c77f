#include "platform/MakeTopmost.h"

#include <QWidget>

#include <windows.h>

void MakeTopmost(QWidget& window) {
    // The window keeps its place and size; the result is not used.
    SetWindowPos(reinterpret_cast<HWND>(window.winId()), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Qt keeps the hint across the native window's re-creation, and on other systems it is the way
    // to stay on top.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
