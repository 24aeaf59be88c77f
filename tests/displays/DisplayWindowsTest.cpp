#include "displays/DisplayWindows.h"
#include "DisplayWindowsRig.h"
#include "displays/Form1.h"
#include "displays/Form2.h"
#include "displays/Form4.h"
#include "displays/Form6.h"
#include "displays/ScrollBoard.h"
#include "mainwindow/frmMain.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void settle() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Opens a display window with its timer stopped before the event loop runs, so that only the test's
// ticks move it on, and returns it once it is on screen and painted; null when it did not open as a
// `Window` or did not come up.
template <class Window> Window* openStopped(Program& p, Form form) {
    auto* w = qobject_cast<Window*>(p.displays().open(form));
    if (!w)
        return nullptr;
    w->Timer1->stop();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    QApplication::processEvents();
    return w;
}

// The widths shown after the first paint and after each of `ticks` ticks.
std::vector<int> widthsOverTicks(DisplayWindow& w, int ticks) {
    std::vector<int> widths{shownWidth(w)};
    for (int i = 0; i < ticks; ++i) {
        tick(w);
        widths.push_back(shownWidth(w));
    }
    return widths;
}

// A double-click as the desktop delivers it: press, release, double-click, release.
void doubleClick(QWidget& w) {
    const QPointF at = QRectF(w.rect()).center();
    QTest::mouseClick(&w, Qt::LeftButton, {}, at.toPoint());
    QMouseEvent second(QEvent::MouseButtonDblClick, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       {});
    QApplication::sendEvent(&w, &second);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&w, &release);
}

TEST(DisplayWindows, MenuEntriesMarkAndRememberButtonsOnlyOpenAndOneWindowIsOpenAtATime) {
    Program p({QStringLiteral("一"), QStringLiteral("二")});
    frmMain& m = *p.window;

    m.mnuViewSmallBoad->trigger();
    QPointer<DisplayWindow> small = p.displays().current();
    ASSERT_TRUE(qobject_cast<Form2*>(small));
    EXPECT_TRUE(small->isVisible());
    EXPECT_EQ(p.settings.Size, u"SMALLBOAD");
    EXPECT_EQ(p.checkedDisplays(), QStringList{QStringLiteral("小ｽｸﾛｰﾙ表示(&M)")});

    // The toolbar's large panel: the small board goes, the marks and "Size" stay.
    m.tbBigPanel->trigger();
    settle();
    EXPECT_TRUE(small.isNull());
    QPointer<DisplayWindow> large = p.displays().current();
    ASSERT_TRUE(qobject_cast<Form1*>(large));
    EXPECT_EQ(p.settings.Size, u"SMALLBOAD");
    EXPECT_EQ(p.checkedDisplays(), QStringList{QStringLiteral("小ｽｸﾛｰﾙ表示(&M)")});

    // The open window only comes forward: its feed index and timer run on.
    tick(*large);
    const qint16 index = p.displays().feed().FeedIndex;
    m.tbBigPanel->trigger();
    EXPECT_EQ(p.displays().current(), large.data());
    EXPECT_EQ(p.displays().feed().FeedIndex, index);
    EXPECT_TRUE(large->Timer1->isActive());

    // The large board from the menu while the small panel is open.
    m.tbSmallPanel->trigger();
    settle();
    EXPECT_TRUE(large.isNull());
    QPointer<DisplayWindow> panel = p.displays().current();
    ASSERT_TRUE(qobject_cast<Form6*>(panel));
    m.mnuViewLargeBoad->trigger();
    settle();
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(qobject_cast<Form4*>(p.displays().current()));
    EXPECT_EQ(p.settings.Size, u"LARGEBOAD");
    EXPECT_EQ(p.checkedDisplays(), QStringList{QStringLiteral("大ｽｸﾛｰﾙ表示(&G)")});

    // closeAll, as the settings dialog calls it.
    p.displays().closeAll();
    settle();
    EXPECT_EQ(p.displays().current(), nullptr);
}

TEST(DisplayWindows, EachWindowAsDesigned) {
    const struct {
        Form form;
        const char* name;
        QString caption;
        bool onTop;
        int interval; // at "Medium_Interval" 100
    } windows[] = {
        {Form::SmallBoard, "Form2", QStringLiteral("電光ボード"), true, 16},
        {Form::LargeBoard, "Form4", QStringLiteral("電光ボード"), true, 16},
        {Form::SmallPanel, "Form6", QStringLiteral("掲示板"), false, 60},
        {Form::LargePanel, "Form1", QStringLiteral("掲示板"), true, 60},
    };
    Program p({QStringLiteral("一")});
    p.settings.Medium_Interval = 100;
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        DisplayWindow* d = p.displays().open(w.form);
        EXPECT_EQ(d->objectName(), QLatin1StringView(w.name));
        EXPECT_EQ(d->windowTitle(), w.caption);
        EXPECT_EQ(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint), w.onTop);
        EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(d->Timer1->interval(), w.interval);
        EXPECT_TRUE(d->Timer1->isActive());

        // A click on the surface stops the display where it is; the next one lets it go on.
        QTest::mouseClick(d->Picture1, Qt::LeftButton);
        EXPECT_FALSE(d->Timer1->isActive());
        QTest::mouseClick(d->Picture1, Qt::LeftButton);
        EXPECT_TRUE(d->Timer1->isActive());
        // A double-click is one click: its second press, which arrives as the double-click, is no
        // click of its own.
        doubleClick(*d->Picture1);
        EXPECT_FALSE(d->Timer1->isActive());
        QTest::mouseClick(d->Picture1, Qt::LeftButton);
        EXPECT_TRUE(d->Timer1->isActive());

        // Escape closes it, as the close box does; with a shift key it is no close.
        QPointer<DisplayWindow> open = d;
        QTest::keyClick(d, Qt::Key_Escape, Qt::ShiftModifier);
        settle();
        ASSERT_FALSE(open.isNull());
        QTest::keyClick(d, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(open.isNull());
        EXPECT_EQ(p.displays().current(), nullptr);
    }
}

TEST(DisplayWindows, TheSmallBoardSpansTheScreenNearItsBottom) {
    Program p({QStringLiteral("一")});
    DisplayWindow* board = p.displays().open(Form::SmallBoard);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const ScrollBoard::Surface place = ScrollBoard::smallBoardPlacement(
        twips::fromPixels(screen.width()), twips::fromPixels(screen.height()), 345);
    EXPECT_EQ(board->frameGeometry(), twips::rect(place.left, place.top, place.width, place.height));
    EXPECT_TRUE(board->windowFlags().testFlag(Qt::Tool)); // out of the task bar
}

// The surface's left edge after each tick of a board over a channel of two messages, through a
// whole cycle and into the next: each message starts at the window's right edge and moves 4 pixels
// a tick until its last pixel has gone out at the left; then one quiet tick with the empty position
// after the cycle, one that sets up the first message again, and it moves again.
TEST(DisplayWindows, TheSmallBoardRunsTheChannelThroughAndRestarts) {
    Program p({QStringLiteral("古いメッセージ"), QStringLiteral("  新しい  ")});
    auto* board = qobject_cast<Form2*>(p.displays().open(Form::SmallBoard));
    ASSERT_TRUE(board);
    // Stopped before the event loop runs: a real tick while the window comes up would move the text.
    board->Timer1->stop();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board));
    PictureBox& surface = *board->Picture1;
    const QFontMetricsF font(surface.font());
    const int right = board->frameGeometry().width();
    EXPECT_EQ(surface.geometry().topLeft(), QPoint(right, twips::toPixels(160)));

    const auto runThrough = [&](const QString& text) {
        SCOPED_TRACE(text.toStdString());
        const double width = font.horizontalAdvance(text);
        EXPECT_EQ(surface.x(), right);
        EXPECT_EQ(surface.width(), qRound(width));
        EXPECT_EQ(surface.height(), qRound(font.height()));
        EXPECT_TRUE(ink(surface).isEmpty()); // nothing is drawn before the first step
        int x = right;
        while (x > -width) {
            tick(*board);
            x -= 4;
            ASSERT_EQ(surface.x(), x);
            // Drawn from the first step on, in cyan ("Color" is "BLUE").
            if (x == right - 4) {
                EXPECT_EQ(drawsIn(surface, QColor(0, 255, 255)), !text.isEmpty());
            }
        }
        tick(*board);
    };
    runThrough(QStringLiteral("新しい"));
    runThrough(QStringLiteral("古いメッセージ"));
    // The position after the cycle: an empty surface set up at the right edge, never moved.
    EXPECT_EQ(surface.x(), right);
    EXPECT_EQ(surface.width(), 0);
    EXPECT_EQ(p.displays().feed().FeedIndex, 3);
    tick(*board);
    EXPECT_EQ(p.displays().feed().FeedIndex, 1);
    runThrough(QStringLiteral("新しい"));
}

TEST(DisplayWindows, ColorGivesTheTextColourAndAnyOtherValueTheDesignedOne) {
    const struct {
        const char* color;
        QColor board; // Form2, designed red
        QColor panel; // Form1, designed red
    } cases[] = {
        {"BLUE", QColor(0, 255, 255), QColor(0, 255, 255)},
        {"GREEN", QColor(0, 255, 0), QColor(0, 255, 0)},
        {"RED", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"PURPLE", QColor(255, 0, 0), QColor(255, 0, 0)},
    };
    Program p({QStringLiteral("赤")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        p.settings.Color = QString::fromLatin1(c.color);
        DisplayWindow* board = p.displays().open(Form::SmallBoard);
        EXPECT_EQ(board->foreColor(), c.board);
        tick(*board);
        EXPECT_TRUE(drawsIn(*board->Picture1, c.board));
        DisplayWindow* panel = p.displays().open(Form::LargePanel);
        EXPECT_EQ(panel->foreColor(), c.panel);
        tick(*panel);
        EXPECT_TRUE(drawsIn(*panel->Picture1, c.panel));
    }
    // The large board keeps the system's button-text colour for an unknown value.
    p.settings.Color = QStringLiteral("PURPLE");
    EXPECT_EQ(p.displays().open(Form::LargeBoard)->foreColor(),
              QApplication::palette().color(QPalette::ButtonText));
}

// Three messages of 1, 4 and 9 characters: the width of what a panel shows tells which is on view.
const QStringList kThree{QStringLiteral("ccccccccc"), QStringLiteral("bbbb"), QStringLiteral("a")};

// Its first paint shows the newest; what an uncover shows is tested under a window manager, which
// sends the exposure that the offscreen platform never does.
TEST(DisplayWindows, TheSmallPanelShowsTheNewestFirstThenTheCycle) {
    Program p(kThree);
    auto* panel = openStopped<Form6>(p, Form::SmallPanel);
    ASSERT_TRUE(panel);
    const std::vector<int> widths = widthsOverTicks(*panel, 8); // message 1 drawn by the first paint
    // 1, 2, 3, 3 (cycle over), 1, 2, 3, 3, 1
    EXPECT_GT(widths[0], 0);
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
    const std::vector<int> expected{widths[0], widths[1], widths[2], widths[2], widths[0],
                                    widths[1], widths[2], widths[2], widths[0]};
    EXPECT_EQ(widths, expected);
}

// Desktops whose colours differ between the active window and the others: a click on the small
// panel makes it the active window, and the message it holds stays on view.
TEST(DisplayWindows, AClickThatActivatesTheSmallPanelHoldsTheMessageOnView) {
    struct DesktopColours {
        QPalette before = QApplication::palette();
        DesktopColours() {
            QPalette desktop = before;
            desktop.setColor(QPalette::Inactive, QPalette::WindowText, QColor(128, 128, 128));
            desktop.setColor(QPalette::Inactive, QPalette::Highlight, QColor(200, 200, 200));
            QApplication::setPalette(desktop);
        }
        ~DesktopColours() { QApplication::setPalette(before); }
    } desktop;
    {
        Program p(kThree);
        auto* panel = openStopped<Form6>(p, Form::SmallPanel);
        ASSERT_TRUE(panel);
        const auto shown = [&] { return shownWidth(*panel); };
        const int newest = shown();
        panel->Timer1->start();
        tick(*panel);
        const int second = shown();
        ASSERT_NE(second, newest);

        QTest::mouseClick(panel->Picture1, Qt::LeftButton);
        EXPECT_FALSE(panel->Timer1->isActive());
        for (QEvent::Type change :
             {QEvent::WindowActivate, QEvent::WindowDeactivate, QEvent::WindowActivate}) {
            QEvent activation(change);
            QApplication::sendEvent(panel, &activation);
            QApplication::processEvents();
            EXPECT_EQ(shown(), second);
        }
    }
}

TEST(DisplayWindows, TheLargePanelStartsEmptyThenRunsTheCycle) {
    Program p(kThree);
    auto* panel = openStopped<Form1>(p, Form::LargePanel);
    ASSERT_TRUE(panel);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(panel->Picture1->geometry(), twips::rect(300, 1400, twips::fromPixels(screen.width()) - 600,
                                                       twips::fromPixels(screen.height())));
    const std::vector<int> widths = widthsOverTicks(*panel, 9);
    // nothing, 1, 2, 3, 3, 1, 2, 3, 3, 1
    EXPECT_EQ(widths[0], 0);
    EXPECT_LT(widths[1], widths[2]);
    EXPECT_LT(widths[2], widths[3]);
    const std::vector<int> expected{0,         widths[1], widths[2], widths[3], widths[3],
                                    widths[1], widths[2], widths[3], widths[3], widths[1]};
    EXPECT_EQ(widths, expected);
}

TEST(DisplayWindows, WithNoCycleThePanelsShowOnlyWhatTheSmallOnesPaintDraws) {
    Program p(kThree);
    p.settings.MsgNum = 0;
    auto* small = p.displays().open(Form::SmallPanel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(small));
    QApplication::processEvents();
    const int first = ink(*small->Picture1).width();
    EXPECT_GT(first, 0);
    for (int i = 0; i < 3; ++i) {
        tick(*small);
        EXPECT_EQ(ink(*small->Picture1).width(), first);
    }
    auto* large = p.displays().open(Form::LargePanel);
    for (int i = 0; i < 3; ++i) {
        tick(*large);
        EXPECT_TRUE(ink(*large->Picture1).isEmpty());
    }
}

TEST(DisplayWindows, ALongMessageWrapsOnTheSmallPanel) {
    Program p({QString(40, QChar(u'あ'))});
    auto* panel = qobject_cast<Form6*>(p.displays().open(Form::SmallPanel));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->Timer1->stop();
    panel->DrawPanelMessage(p.displays().feed().DisplayFeed[1]);
    const QRect drawn = ink(*panel->Picture1);
    const QFontMetricsF font(panel->Picture1->font());
    EXPECT_GT(drawn.height(), font.height()); // more than one line
    EXPECT_LT(drawn.right(), panel->Picture1->width() - twips::toPixels(100));
}

TEST(DisplayWindows, ClosingTheMainWindowClosesTheOpenDisplay) {
    auto p = std::make_unique<Program>(QStringList{QStringLiteral("一")});
    QPointer<DisplayWindow> board = p->displays().open(Form::SmallBoard);
    QTimer* timer = board->Timer1;
    p->window->close();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(board->isVisible());
    p.reset();
    settle();
    EXPECT_TRUE(board.isNull());
}

} // namespace
