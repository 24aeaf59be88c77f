#include "ui/Pictures.h"
#include "PaintedPictures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The largest difference of one colour or alpha channel between two pictures of one size; -1 when the
// sizes differ.
int largestDifference(const QPixmap& a, const QPixmap& b) {
    const QImage x = a.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size() || x.isNull())
        return -1;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// SVG files are drawn with anti-aliasing, and a shape written as a path instead of a turned rectangle
// may shade an edge pixel a little differently; anything more than this is a changed picture.
constexpr int kAntiAliasingTolerance = 8;

TEST(PictureFiles, LookAsThePaintedPicturesAtTheirDesignedSize) {
    for (int n = 1; n <= Pictures::kPictureCount; ++n)
        EXPECT_LE(largestDifference(Pictures::pixmap(n), painted::picture(n, Pictures::kPictureSize)),
                  kAntiAliasingTolerance)
            << Pictures::path(n).toStdString();
    EXPECT_LE(largestDifference(Pictures::arrivalPicture(), painted::arrivalPicture()),
              kAntiAliasingTolerance);
    const QIcon window = Pictures::windowIcon();
    for (int size : {16, 24, 32, 48, 64, 128})
        EXPECT_LE(largestDifference(window.pixmap(size), painted::windowIcon(size)), kAntiAliasingTolerance)
            << "window icon at " << size;
}

TEST(PictureFiles, ComeInTwoSizesAndOnlyForTheNumbersOfTheList) {
    const QIcon back = Pictures::picture(Pictures::BackMessage);
    EXPECT_EQ(back.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_LE(largestDifference(back.pixmap(32), painted::picture(Pictures::BackMessage, 32)),
              kAntiAliasingTolerance);
    for (int n : {0, 33, -1}) {
        EXPECT_TRUE(Pictures::path(n).isEmpty()) << n;
        EXPECT_TRUE(Pictures::pixmap(n).isNull()) << n;
    }
    EXPECT_TRUE(Pictures::render(QStringLiteral(":/pictures/none.svg"), 16).isNull());
}

} // namespace
