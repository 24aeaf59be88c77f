#include "CheckRig.h"
#include "app/frmInform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

int openInformDialogs() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmInform*>(w) && w->isVisible())
            ++n;
    return n;
}

TEST(frmInform, IsLaidOutAsDesigned) {
    frmInform dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新着メッセージあり"));
    EXPECT_EQ(dialog.size(), QSize(241, 81)); // 3615 × 1215 twips
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0, 255, 255));
    EXPECT_TRUE(dialog.autoFillBackground());

    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("新着メッセージが届きました！"));
    EXPECT_EQ(dialog.Label1->geometry(), QRect(18, 20, 206, 17));
    EXPECT_TRUE(dialog.Label1->font().bold());
    EXPECT_DOUBLE_EQ(dialog.Label1->font().pointSizeF(), 11.25);
    EXPECT_FALSE(dialog.Label1->autoFillBackground());

    EXPECT_EQ(dialog.Image1->geometry(), QRect(21, 38, 32, 32));
    EXPECT_FALSE(dialog.Image1->pixmap().isNull());

    EXPECT_EQ(dialog.Command1->text(), QStringLiteral("ＯＫ"));
    EXPECT_EQ(dialog.Command1->geometry(), QRect(159, 50, 52, 25));
    EXPECT_TRUE(dialog.Command1->font().bold());
    EXPECT_DOUBLE_EQ(dialog.Command1->font().pointSizeF(), 9);
}

// Readied after the main window's first paint: nothing shows, and the first announcement shows the
// window made then.
TEST(frmInform, PreparedItStaysHiddenAndItsFirstShowingUsesTheWindowMadeThen) {
    QWidget main;
    main.show();
    frmInform dialog(&main);
    dialog.prepare();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(openInformDialogs(), 0);
    ASSERT_TRUE(dialog.testAttribute(Qt::WA_WState_Created));
    const WId window = dialog.winId();
    dialog.announce();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.winId(), window);
    dialog.close();
}

// ＯＫ and Esc close it as the user sees it (hidden, its result reported) and the next announcement
// shows the same window again, not one made anew.
TEST(frmInform, OkAndEscCloseTheDialogAndAnotherAnnouncementOpensTheSameWindow) {
    frmInform dialog;
    QList<int> finished;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int result) { finished.append(result); });
    dialog.announce();
    ASSERT_TRUE(dialog.isVisible());
    const WId window = dialog.winId();
    QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_WState_Created));
    dialog.announce();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.winId(), window);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.announce();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.winId(), window);
    EXPECT_EQ(finished, (QList<int>{QDialog::Accepted, QDialog::Rejected}));
    dialog.close();
}

// The title bar's close asks the dialog's window to close, as the window manager does: the dialog
// answers it as Esc (one result, Rejected), the window really closes, and the next announcement
// shows the dialog again.
TEST(frmInform, TheTitleBarsCloseClosesItOnceAndTheNextAnnouncementShowsItAgain) {
    frmInform dialog;
    QList<int> finished;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int result) { finished.append(result); });
    dialog.announce();
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_TRUE(dialog.windowHandle()->close());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished, QList<int>{QDialog::Rejected});
    dialog.announce();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(openInformDialogs(), 1);
    dialog.close();
    EXPECT_EQ(finished, (QList<int>{QDialog::Rejected, QDialog::Rejected}));
}

TEST(frmInform, AnnouncesAfterTheSoundAndStaysOneDialog) {
    Rig rig;
    rig.pages(2);
    rig.startUp();
    frmInform dialog;
    rig.announce = [&] { dialog.announce(); };
    std::vector<bool> openWhilePlaying;
    rig.sound.whilePlaying = [&] { openWhilePlaying.push_back(dialog.isVisible()); };
    rig.settings.Alarm = 1;

    rig.page(QStringLiteral("一通目"));
    rig.runCheck();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(openInformDialogs(), 1);

    // A second arrival while the dialog is still open.
    rig.page(QStringLiteral("二通目"));
    rig.runCheck();
    EXPECT_EQ(openInformDialogs(), 1);
    EXPECT_EQ(rig.forwarder.texts,
              (std::vector<QString>{padded(QStringLiteral("一通目")), padded(QStringLiteral("二通目"))}));
    // The first sound ended before the dialog opened; the second played while it stayed open.
    EXPECT_EQ(openWhilePlaying, (std::vector<bool>{false, true}));
    dialog.close();
}

// The check is over when its sound starts: while it sounds the card's commands and the next check go
// on, and each dialog opens only once its sound has ended.
TEST(frmInform, OpensWhenTheSoundHasEndedWhileTheWindowThreadGoesOn) {
    Rig rig;
    rig.pages(2);
    rig.startUp();
    frmInform dialog;
    rig.announce = [&] { dialog.announce(); };
    rig.settings.Alarm = 1;
    rig.sound.holdEnd = true;

    rig.page(QStringLiteral("一通目"));
    rig.runCheck();
    EXPECT_FALSE(rig.check.running());
    EXPECT_FALSE(dialog.isVisible());

    // While the first sound plays: a mark-read reaches the card, and a second page is found.
    bool marked = false;
    rig.queue.setAttributes(rig.store.MessageTable[1].MessageNumber, 0, 1, [&] { marked = true; });
    rig.page(QStringLiteral("二通目"));
    rig.runCheck();
    EXPECT_TRUE(marked);
    EXPECT_FALSE(dialog.isVisible());

    rig.sound.endOldest();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    rig.sound.endOldest();
    QCoreApplication::processEvents();
    EXPECT_EQ(openInformDialogs(), 1);
    EXPECT_EQ(rig.events,
              (std::vector<QString>{QStringLiteral("forward 一通目"), QStringLiteral("list"),
                                    QStringLiteral("sound arrive3.wav"), QStringLiteral("forward 二通目"),
                                    QStringLiteral("list"), QStringLiteral("sound arrive3.wav"),
                                    QStringLiteral("dialog"), QStringLiteral("dialog")}));
    dialog.close();
}

} // namespace
