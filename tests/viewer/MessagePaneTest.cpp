/*
 * Draws messages through a MessagePane into a PictureBox, then checks both the link that the pane
 * reports and the pixels left on the canvas. The rig sets size, colours and font before the first
 * drawing, because the layout depends on them. Link positions are in twips and pixel areas are
 * not, so the tests convert between the two.
 */
#include "viewer/MessagePane.h"
#include "QtPrinting.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

struct PaneRig {
    PictureBox box;
    // Declared after the box it draws into, so the box is built first and destroyed last.
    MessagePane pane{box};
    PaneRig(int width = twips::toPixels(3585), int height = twips::toPixels(2460)) {
        box.resize(width, height);
        box.setBackColor(QColor(192, 255, 192));
        box.setFont(designedFont(fontnames::PGothic, 12));
    }
    // Pixels of the drawing in a colour (allowing for the text's smoothed edges).
    int count(QColor color, QRect area = {}) const {
        const QImage image = box.canvas().toImage();
        // A null area means the whole canvas. Any other is clipped to the image, so no pixel
        // outside it is read.
        const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The background (192, 255, 192) is never counted: its green is 255 away from that
                // of both red and blue, far over the limit of 60.
                if (std::abs(c.red() - color.red()) < 60 && std::abs(c.green() - color.green()) < 60 &&
                    std::abs(c.blue() - color.blue()) < 60)
                    ++n;
            }
        return n;
    }
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

TEST(MessagePane, TheLinkIsDrawnRedWhereActiveLinkSaysItStarts) {
    PaneRig r;
    r.pane.DrawMessage(QStringLiteral("地図は <<1282,5031>> です"));
    EXPECT_EQ(r.pane.ActiveLink.Kind, MessageLink::LinkMap);
    EXPECT_EQ(r.pane.ActiveLink.Text, QStringLiteral("<<1282,5031>>"));
    EXPECT_GT(r.pane.ActiveLink.X, 0);
    EXPECT_EQ(r.pane.ActiveLink.Y, 0);
    const int x = twips::toPixels(r.pane.ActiveLink.X);
    const int lineHeight = QFontMetrics(r.box.font()).height();
    EXPECT_GT(r.count(kRed, QRect(x, 0, r.box.width() - x, lineHeight)), 10);
    // A width of x - 1 covers columns 0 to x - 2, which leaves out the column next to the link,
    // where smoothed edges may fall.
    EXPECT_EQ(r.count(kRed, QRect(0, 0, x - 1, lineHeight)), 0); // nothing red before the link
    EXPECT_GT(r.count(kBlue, QRect(0, 0, x, lineHeight)), 10);
}

TEST(MessagePane, AMessageWithoutALinkLeavesNothingRed) {
    PaneRig r;
    r.pane.DrawMessage(QStringLiteral("see http://www.example.co.jp/ now"));
    ASSERT_EQ(r.pane.ActiveLink.Kind, MessageLink::LinkWeb);
    ASSERT_GT(r.count(kRed), 10);
    r.pane.DrawMessage(QStringLiteral("至急、本社に電話してください。"));
    // The whole link must be back at its defaults, not only its kind, or the old position would
    // outlive the message.
    EXPECT_EQ(r.pane.ActiveLink, MessageLink{});
    EXPECT_EQ(r.count(kRed), 0);
    EXPECT_GT(r.count(kBlue), 10);
    // An empty message must still wipe the canvas: the blue text of the previous one has to go.
    r.pane.DrawMessage(QString());
    EXPECT_EQ(r.count(kBlue), 0);
    EXPECT_EQ(r.pane.ActiveLink.Kind, MessageLink::LinkNone);
}

TEST(MessagePane, ANarrowPaneBreaksTheTextAndMovesTheLinkDown) {
    PaneRig r(twips::toPixels(1500));
    const QString text = QStringLiteral("連絡先が変わりました。 yamada@example.co.jp までお願いします。");
    r.pane.DrawMessage(text);
    EXPECT_EQ(r.pane.ActiveLink.Kind, MessageLink::LinkMail);
    // The blank before the address is part of the link's text.
    EXPECT_EQ(r.pane.ActiveLink.Text, QStringLiteral(" yamada@example.co.jp"));
    const int lineHeight = QFontMetrics(r.box.font()).height();
    // The text before the address does not fit on one line of the narrow pane.
    EXPECT_GE(r.pane.ActiveLink.Y, twips::fromPixels(lineHeight));
    // Looks at the second line only, from lineHeight down to 2 * lineHeight - 1, where the broken
    // text has to go on in blue.
    EXPECT_GT(r.count(kBlue, QRect(0, lineHeight, r.box.width(), lineHeight)), 10);
}

} // namespace
