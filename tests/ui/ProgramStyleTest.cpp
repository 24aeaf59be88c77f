#include "ui/ProgramStyle.h"

#include <QImage>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

// The toolbar's extension arrows, read with their format named, are the style's own pictures in
// every size it has them.
TEST(ProgramStyle, GivesTheStylesOwnToolbarArrows) {
    ProgramStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon ours = style.standardIcon(arrow);
        const QIcon theirs = plain->standardIcon(arrow);
        ASSERT_FALSE(ours.isNull()) << arrow;
        ASSERT_EQ(ours.availableSizes(), theirs.availableSizes()) << arrow;
        for (const QSize size : theirs.availableSizes())
            EXPECT_EQ(ours.pixmap(size).toImage(), theirs.pixmap(size).toImage()) << arrow;
    }
}

} // namespace
