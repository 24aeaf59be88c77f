#pragma once

class QWidget;

// Keeps a window above every window that is not itself kept on top. Called before the window is
// first shown.
void MakeTopmost(QWidget& window);
