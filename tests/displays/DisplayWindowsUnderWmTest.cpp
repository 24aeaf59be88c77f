// The display windows under a real window manager, which frames a window only once it is mapped and
// reports an uncovered window as an exposure. Run by under_wm.py on a virtual display.
#include "DisplayWindowsRig.h"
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
    const int newest = shownWidth(*panel);
    ASSERT_GT(newest, 0);
    tick(*panel);
    const int second = shownWidth(*panel);
    ASSERT_NE(second, newest);

    // A window the window manager leaves alone, over the whole panel.
    QWidget cover(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setGeometry(outer.adjusted(-20, -20, 20, 20));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(200);
    EXPECT_EQ(shownWidth(*panel), second); // being covered changes nothing

    p.settings.Color = QStringLiteral("GREEN");
    cover.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWidth(*panel) == newest; }, 10000))
        << "shows " << shownWidth(*panel) << ", the newest is " << newest;
    EXPECT_TRUE(drawsIn(surface, QColor(0, 255, 0)));
}

} // namespace
