#pragma once

class QWidget;

// Makes a window the active one: shown when hidden (the main window kept in the tray), restored when
// minimized, raised above the others and given the focus.
void bringForward(QWidget* window);
