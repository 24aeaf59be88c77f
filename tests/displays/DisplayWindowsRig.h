#pragma once

// What the display windows' tests share, offscreen and under a window manager: the program over a
// simulated card, a tick of a window's timer, and what a window's surface shows.
#include "MainWindowRig.h"
#include "displays/DisplayWindow.h"
#include "displays/DisplayWindows.h"
#include "mainwindow/frmMain.h"
#include "ui/PictureBox.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <vector>

using Form = DisplayWindows::Form;

// The main window over a simulated card whose pages arrive oldest first, started in a folder of its
// own; the current channel is every message, newest first.
struct Program final : MainWindowRig {
    explicit Program(const QStringList& oldestFirst) {
        receive(std::vector<QString>(oldestFirst.begin(), oldestFirst.end()));
        start();
    }
    DisplayWindows& displays() { return window->displayWindows(); }
    QStringList checkedDisplays() const { return checkedIn(window->mnuViewOutput); }
};

// One tick of a display window's timer, through its connection.
inline void tick(DisplayWindow& w) {
    QMetaObject::invokeMethod(w.Timer1, "timeout", Qt::DirectConnection);
}

// Where something is drawn on a surface: the bounding box of the pixels that are not background.
inline QRect ink(const PictureBox& box) {
    const QImage image = box.canvas().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb back = box.backColor().rgb();
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) != (back & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

inline bool drawsIn(const PictureBox& box, QColor colour) {
    const QImage image = box.canvas().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The width of what a window shows, which tells messages of different lengths apart.
inline int shownWidth(const DisplayWindow& w) {
    return ink(*w.Picture1).width();
}
