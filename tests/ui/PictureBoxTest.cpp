#include "ui/PictureBox.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

bool allOf(const QImage& image, QColor color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != color)
                return false;
    return true;
}

// Clearing leaves nothing of what was drawn, over a canvas the size of the box inside its border,
// after a resize too; a copy of the picture taken before keeps what it showed.
TEST(PictureBox, ClearEmptiesTheCanvasAtTheBoxsSizeAndLeavesCopiesAlone) {
    PictureBox box;
    box.resize(40, 30);
    box.setBorder(true);
    box.setBackColor(Qt::white);
    for (const QSize size : {QSize(40, 30), QSize(40, 30), QSize(64, 20)}) {
        box.resize(size);
        {
            QPainter p(&box.canvas());
            p.fillRect(0, 0, 10, 10, Qt::red);
        }
        const QPixmap before = box.canvas();
        box.clear();
        EXPECT_EQ(box.canvas().size(), size - QSize(2, 2));
        EXPECT_TRUE(allOf(box.canvas().toImage(), Qt::white)) << size.width();
        EXPECT_EQ(before.toImage().pixelColor(5, 5), QColor(Qt::red));
    }
}

} // namespace
