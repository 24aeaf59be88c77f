#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

// Positions and sizes are kept in twips (1/1440 inch), as the windows were designed, and become
// pixels here only: 15 twips to a pixel at 96 dpi; Qt scales logical pixels on other screens.
namespace twips {

inline constexpr double kPerPixel = 15.0;

inline int toPixels(double t) { return static_cast<int>(std::lround(t / kPerPixel)); }
inline double fromPixels(int px) { return px * kPerPixel; }
inline QRect rect(double left, double top, double width, double height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace twips
