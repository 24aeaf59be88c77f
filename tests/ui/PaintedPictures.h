#pragma once

#include <QPixmap>

// The pictures as the program once painted them in code, on the same 16 × 16 grid.
namespace painted {

QPixmap picture(int number, int pixels);
QPixmap windowIcon(int pixels);
QPixmap arrivalPicture();

} // namespace painted
