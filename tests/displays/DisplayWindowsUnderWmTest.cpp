// The display windows under a real window manager, which frames a window only once it is mapped and
// reports an uncovered window as an exposure. Run by under_wm.py on a virtual display.
#include "MainWindowRig.h"
#include "QtPrinting.h"
#include "displays/DisplayWindows.h"
#include "displays/Form6.h"
#include "displays/ScrollBoard.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using Form = DisplayWindows::Form;

struct Program final : MainWindowRig {
    explicit Program(const QStringList& oldestFirst) {
        receive(std::vector<QString>(oldestFirst.begin(), oldestFirst.end()));
        start();
    }
    DisplayWindows& displays() { return window->displayWindows(); }
};

bool framed(const QWidget& w) {
    return w.windowHandle() && !w.windowHandle()->frameMargins().isNull();
}

// The window's outer rectangle once the desktop has framed it and it has stopped moving.
QRect settledFrame(QWidget& w) {
    QRect last;
    int still = 0;
    (void)QTest::qWaitFor(
        [&] {
            const QRect now = framed(w) ? w.frameGeometry() : QRect();
            still = now == last && now.isValid() ? still + 1 : 0;
            last = now;
            return still >= 10;
        },
        10000);
    return last;
}

// The width of what the surface shows: the ink's extent on its canvas.
int shownWidth(const PictureBox& box) {
    const QImage image = box.canvas().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb back = box.backColor().rgb() & 0xFFFFFF;
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) != back) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    return right < 0 ? 0 : right - left + 1;
}

bool drawsIn(const PictureBox& box, QColor colour) {
    const QImage image = box.canvas().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The small board and the small panel stand where their designed outer rectangles say, frame
// included, although the frame is none until the window is mapped.
TEST(DisplayWindowsUnderWindowManager, TheSmallWindowsTakeTheirDesignedOuterRectangle) {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    Program p({QStringLiteral("一")});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const ScrollBoard::Surface board = ScrollBoard::smallBoardPlacement(
        twips::fromPixels(screen.width()), twips::fromPixels(screen.height()),
        ScrollBoard::kSmallBoardDesignedHeight);
    const struct {
        Form form;
        const char* name;
        QRect outer;
    } cases[] = {
        {Form::SmallBoard, "small board", twips::rect(board.left, board.top, board.width, board.height)},
        {Form::SmallPanel, "small panel", twips::rect(645, 930, 4215, 1200)},
    };
    for (const auto& c : cases) {
        DisplayWindow* w = p.displays().open(c.form);
        ASSERT_TRUE(w) << c.name;
        const QRect outer = settledFrame(*w);
        EXPECT_TRUE(framed(*w)) << c.name << ": the window manager gave the window no frame";
        EXPECT_EQ(outer, c.outer) << c.name;
        p.displays().closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A real uncover: another window over the small panel goes away. The panel then shows the newest
// message, in the colour "Color" gives at that moment, as any repaint of it does.
TEST(DisplayWindowsUnderWindowManager, UncoveringTheSmallPanelShowsTheNewestMessage) {
    Program p({QStringLiteral("ccccccccc"), QStringLiteral("bbbb"), QStringLiteral("a")});
    auto* panel = qobject_cast<Form6*>(p.displays().open(Form::SmallPanel));
    ASSERT_TRUE(panel);
    panel->Timer1->stop();
    const QRect outer = settledFrame(*panel);
    // The exposures of the mapping and of the placement inside the frame are over.
    QTest::qWait(500);
    const PictureBox& surface = *panel->Picture1;
    const int newest = shownWidth(surface);
    ASSERT_GT(newest, 0);
    QMetaObject::invokeMethod(panel->Timer1, "timeout", Qt::DirectConnection);
    const int second = shownWidth(surface);
    ASSERT_NE(second, newest);

    // A window the window manager leaves alone, over the whole panel.
    QWidget cover(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setGeometry(outer.adjusted(-20, -20, 20, 20));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(200);
    EXPECT_EQ(shownWidth(surface), second); // being covered changes nothing

    p.settings.Color = QStringLiteral("GREEN");
    cover.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWidth(surface) == newest; }, 10000))
        << "shows " << shownWidth(surface) << ", the newest is " << newest;
    EXPECT_TRUE(drawsIn(surface, QColor(0, 255, 0)));
}

} // namespace
