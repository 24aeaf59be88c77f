#include "platform/MakeTopmost.h"

#include <QWidget>

void MakeTopmost(QWidget& window) {
    // Qt's hint is the way to stay on top here.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
