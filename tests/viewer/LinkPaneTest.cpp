#include "LinkDoubles.h"
#include "MainWindowRig.h"
#include "QtPrinting.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"
#include "viewer/FontTextMetrics.h"
#include "viewer/LinkActivation.h"
#include "viewer/MessageLayout.h"
#include "viewer/MessagePane.h"
#include "viewer/StatusNotice.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct PaneRig {
    PictureBox box;
    MessagePane pane{box};
    RecordingLauncher urls;
    RecordingAutomation maps;
    qint16 webMap = 1;
    std::vector<QString> notices;
    LinkActivation links{urls, maps, webMap, [this](const QString& t) { notices.push_back(t); }};
    explicit PaneRig(int width = twips::toPixels(3585)) {
        box.resize(width, twips::toPixels(2460));
        box.setBackColor(QColor(192, 255, 192));
        box.setBorder(true);
        box.setFont(designedFont(fontnames::PGothic, 12));
        pane.attachLinks(links);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    // A press at a place of the canvas, in pixels, as the mouse gives it to the box (whose border
    // lies around the canvas).
    void press(Qt::MouseButton button, QPoint canvasPixel) {
        QTest::mousePress(&box, button, Qt::NoModifier, canvasPixel + QPoint(1, 1));
    }
};

TEST(LinkPane, AnyButtonOnTheRedLinkOpensItAndNothingElseDoes) {
    PaneRig r;
    r.pane.DrawMessage(QStringLiteral("詳しくは http://www.example.co.jp/ まで"));
    const MessageLink link = r.pane.ActiveLink;
    ASSERT_EQ(link.Kind, MessageLink::LinkWeb);
    const int x = twips::toPixels(link.X);
    const int y = twips::toPixels(link.Y);
    // On the link's top-left corner: not strictly inside.
    r.press(Qt::LeftButton, QPoint(x, y));
    EXPECT_TRUE(r.urls.opened.empty());
    r.press(Qt::LeftButton, QPoint(x - 5, y + 5)); // on the text before it
    EXPECT_TRUE(r.urls.opened.empty());
    r.press(Qt::RightButton, QPoint(x + 3, y + 3));
    r.press(Qt::MiddleButton, QPoint(x + 10, y + 5));
    ASSERT_EQ(r.urls.opened.size(), 2u);
    EXPECT_EQ(r.urls.opened[0].url, QStringLiteral("http://www.example.co.jp/"));
    // A double click, as the window system delivers it, is one press on the link: it opens once.
    QTest::mouseDClick(r.box.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(x + 3, y + 3) + QPoint(1, 1));
    EXPECT_EQ(r.urls.opened.size(), 3u);
    r.urls.opened.resize(2);

    // A message without a link leaves nothing clickable where the old one was.
    r.pane.DrawMessage(QStringLiteral("至急、本社に電話してください。"));
    r.press(Qt::LeftButton, QPoint(x + 3, y + 3));
    EXPECT_EQ(r.urls.opened.size(), 2u);
}

TEST(LinkPane, ThePaneHasASingleLineBorderAndDrawsInsideIt) {
    PaneRig r;
    r.pane.DrawMessage(QStringLiteral("<<128264000,503112000>>"));
    const QImage shown = r.box.grab().toImage();
    const QColor back(192, 255, 192);
    EXPECT_NE(shown.pixelColor(0, 0), back);
    EXPECT_NE(shown.pixelColor(r.box.width() / 2, r.box.height() - 1), back);
    EXPECT_EQ(shown.pixelColor(1, r.box.height() - 2), back);
    // The canvas is the box less the border on each side.
    EXPECT_EQ(r.box.canvas().size(), r.box.size() - QSize(2, 2));
}

TEST(LinkPane, AWiderPaneDrawsTheShownMessageAgainForItsWidth) {
    PaneRig r(twips::toPixels(1500));
    const QString text = QStringLiteral("連絡先が変わりました。 yamada@example.co.jp までお願いします。");
    r.pane.DrawMessage(text);
    ASSERT_GT(r.pane.ActiveLink.Y, 0);
    r.box.resize(twips::toPixels(9000), r.box.height());
    QTest::qWait(0);
    EXPECT_EQ(r.pane.ActiveLink.Y, 0);
    EXPECT_EQ(r.pane.shownText(), text);
    // The link is where the wider pane's layout puts it.
    QFont font = r.box.font();
    font.setKerning(false);
    const MessageDrawing expected =
        composeMessage(FontTextMetrics(font), twips::fromPixels(r.box.width()), text);
    EXPECT_EQ(r.pane.ActiveLink, expected.link);
}

// A window across two screens gives a pane wider than 32,767 twips (about 2,200 pixels): a link
// drawn beyond that opens where it is drawn.
TEST(LinkPane, ALinkFarRightOnAVeryWidePaneOpensWhereItIsDrawn) {
    PaneRig r(twips::toPixels(60000));
    const QString text = QString(300, u'a') + QStringLiteral(" http://www.example.co.jp/ end");
    r.pane.DrawMessage(text);
    QFont font = r.box.font();
    font.setKerning(false);
    const MessageDrawing expected =
        composeMessage(FontTextMetrics(font), twips::fromPixels(r.box.width()), text);
    ASSERT_GT(expected.layout.linkX, 33000);
    ASSERT_EQ(expected.layout.linkY, 0);
    EXPECT_EQ(r.pane.ActiveLink.X, std::lround(expected.layout.linkX));
    r.press(Qt::LeftButton, QPoint(static_cast<int>(expected.layout.linkX / twips::kPerPixel) + 4, 4));
    ASSERT_EQ(r.urls.opened.size(), 1u);
    EXPECT_EQ(r.urls.opened[0].url, QStringLiteral("http://www.example.co.jp/"));
}

// The first message of a run breaks for the pane the restored window has.
TEST(LinkPane, TheFirstMessageIsLaidOutForTheRestoredWindow) {
    MainWindowRig m;
    m.store.setValue(QStringLiteral("Settings/MainWidth"), QStringLiteral("15000"));
    m.store.setValue(QStringLiteral("Settings/MainHeight"), QStringLiteral("8000"));
    const QString text = QStringLiteral(
        "明日の会議は第二会議室に変更になりました。資料は http://www.example.co.jp/ にあります");
    m.receive({text});
    m.start();
    const PictureBox& pane = *m.window->Picture1;
    ASSERT_GT(twips::fromPixels(pane.width()), 12000);
    QFont font = pane.font();
    font.setKerning(false);
    const MessageDrawing expected = composeMessage(FontTextMetrics(font), twips::fromPixels(pane.width()),
                                                   m.window->messagePane().shownText());
    EXPECT_EQ(m.window->messagePane().ActiveLink, expected.link);
    // On that width the whole message is one line: the link starts on the first.
    EXPECT_EQ(m.window->messagePane().ActiveLink.Y, 0);
    EXPECT_GT(m.window->messagePane().ActiveLink.X, 3500);
}

TEST(LinkPane, TheWindowClosesTheConnectedMapProgramAtExit) {
    MainWindowRig m;
    RecordingLauncher urls;
    RecordingAutomation maps;
    maps.installed = {LinkActivation::kFirstMapClass};
    m.urls = &urls;
    m.maps = &maps;
    m.receive({QStringLiteral("ここ <<128264000,503112000>>")});
    m.start();
    const MessageLink link = m.window->messagePane().ActiveLink;
    ASSERT_EQ(link.Kind, MessageLink::LinkMap);
    QTest::mousePress(m.window->Picture1, Qt::LeftButton, Qt::NoModifier,
                      QPoint(twips::toPixels(link.X) + 4, twips::toPixels(link.Y) + 4) + QPoint(1, 1));
    ASSERT_TRUE(m.window->links().MapConnectionOpen());
    EXPECT_EQ(maps.log.calls.size(), 7u);
    maps.log.calls.clear();
    m.window->close();
    EXPECT_EQ(maps.log.calls, (std::vector<std::string>{"1 get hwndMain", "close 4243"}));
    EXPECT_FALSE(m.window->links().MapConnectionOpen());
}

TEST(LinkPane, ALinkThatFailsTheCheckSaysSoInTheStatusBarForAWhile) {
    MainWindowRig m;
    RecordingLauncher urls;
    m.urls = &urls;
    m.receive({QStringLiteral("see http://a&calc now")});
    m.start();
    const QString before = m.status();
    const MessageLink link = m.window->messagePane().ActiveLink;
    ASSERT_EQ(link.Kind, MessageLink::LinkWeb);
    QTest::mousePress(m.window->Picture1, Qt::LeftButton, Qt::NoModifier,
                      QPoint(twips::toPixels(link.X) + 4, twips::toPixels(link.Y) + 4) + QPoint(1, 1));
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_EQ(m.status(), LinkActivation::kCannotOpen);
    // The notice stays until its timer runs out, four seconds on, then the panel's text is back.
    auto* timer = m.window->sbPanel[0]->findChild<QTimer*>(StatusNotice::kTimerName);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 4000);
    QTest::qWait(0);
    EXPECT_EQ(m.status(), LinkActivation::kCannotOpen);
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(m.status(), before);
}

TEST(LinkPane, TheChannelTreeShowsWholeCaptionsAndScrollsSideways) {
    MainWindowRig m;
    const QString caption = QStringLiteral("連絡,打ち合わせ,会議室の予約,出張の手配,週報");
    m.writeIndex(QStringLiteral("1\r\n\"") + caption + QStringLiteral("\"\r\n\"") + caption +
                 QStringLiteral("\"\r\n"));
    m.receive({QStringLiteral("一")});
    m.start();
    m.expandAllNodes();
    QTest::qWait(0);
    QTreeWidgetItem* item = m.node(caption);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->text(0), caption);
    const QRect shown = m.tree()->visualItemRect(item);
    EXPECT_GE(shown.width(), m.tree()->fontMetrics().horizontalAdvance(caption));
    EXPECT_GT(m.tree()->horizontalScrollBar()->maximum(), 0);
}

} // namespace
