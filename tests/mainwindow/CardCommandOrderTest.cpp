// The card's command sequences as the card receives them while the user works faster than the card:
// each pause really takes a while here, so the window asks for more while the card's thread is still
// busy.
#include "CardToolList.h"
#include "MainWindowRig.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

std::vector<SimCardRig::Page> pages(const std::vector<quint8>& states) {
    std::vector<SimCardRig::Page> out;
    for (size_t i = 0; i < states.size(); ++i)
        out.push_back({QStringLiteral("page %1").arg(i + 1), states[i]});
    return out;
}

TEST(CardCommandOrder, QuickSelectionsADeletionAndACheckReachTheCardInTheOrderAsked) {
    MainWindowRig m;
    const auto n = m.card.receive(pages({0x80, 0x00, 0x00, 0x00, 0x80}));
    m.start(); // the newest is read: nothing to send
    // A page arrives; the next check finds it.
    const qint32 fresh = m.card.receive({{QStringLiteral("a new page"), 0x00}}).front();
    m.card.clock.realPause = 50ms;

    // Three unread lines selected one after the other, the last one deleted, and the check falls
    // due, all before the card has carried out the first command.
    m.list()->setCurrentRow(1);
    m.list()->setCurrentRow(2);
    m.list()->setCurrentRow(3);
    m.window->mnuEditCut->trigger(); // the recorder answers OK
    m.check->CheckNewMessages();
    // Nothing of it waited for the card.
    EXPECT_LT(m.card.clock.sleeps().size(), 3u);
    for (int line : {1, 2, 3})
        EXPECT_TRUE(m.lines()[line].startsWith(u"  ")) << line;
    ASSERT_TRUE(m.card.settle());

    EXPECT_EQ(m.card.commands(), (std::vector<std::string>{
                                     attributes(n[1], 0, 1), kRefresh, // three mark-reads
                                     attributes(n[2], 0, 1), kRefresh,
                                     attributes(n[3], 0, 1), kRefresh,
                                     deletion(n[3]), kRefresh, // the deletion, then its refill's reading
                                     kRefresh,
                                     kRefresh, kRefresh, // the check's refresh and reading
                                     // the refill showed the new page, whose mark-read came after
                                     // the check had been asked for
                                     attributes(fresh, 0, 1), kRefresh,
                                     // the check's list shows its own reading (no further one),
                                     // taken before that mark-read: the page is marked read again
                                     attributes(fresh, 0, 1), kRefresh,
                                 }));
    EXPECT_EQ(m.forwarder.texts, std::vector<QString>{QStringLiteral("a new page")});
    // The list and the card agree.
    EXPECT_EQ(m.lines(), cardToolList(m.card.cardPath));
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[1], n[2], n[4], fresh}));
}

TEST(CardCommandOrder, ADeletionConfirmedWhileTheMarkReadIsUnderWayDeletesAfterIt) {
    MainWindowRig m;
    const auto n = m.card.receive(pages({0x80, 0x00, 0x80}));
    m.start();
    m.card.clearLog();
    m.card.clock.realPause = 50ms;
    m.list()->setCurrentRow(1);
    // The card's thread is in the mark-read's first pause when the deletion is confirmed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.card.commands().empty(); }));
    m.window->mnuEditCut->trigger();
    ASSERT_TRUE(m.card.settle());
    EXPECT_EQ(m.card.commands(), (std::vector<std::string>{attributes(n[1], 0, 1), kRefresh, deletion(n[1]),
                                                           kRefresh, kRefresh}));
    EXPECT_EQ(m.listed(), (std::vector<qint32>{n[0], n[2]}));
    EXPECT_EQ(m.lines(), cardToolList(m.card.cardPath));
}

TEST(CardCommandOrder, AnExitDuringASequenceLetsItEndAndClosesTheDriverLast) {
    MainWindowRig m;
    const auto n = m.card.receive(pages({0x80, 0x80, 0x80}));
    m.start();
    m.card.clearLog();
    m.card.clock.clearSleeps();
    m.card.clock.realPause = 100ms;
    m.window->mnuEditCut->trigger();
    // The deletion's first pause is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.card.commands().empty(); }));
    ASSERT_TRUE(m.card.device.isOpen());
    m.window->close();
    // The sequence ran to its end; the refill's reading, asked for behind it, was passed over, and
    // the driver was closed after the last command.
    EXPECT_EQ(m.card.commands(), (std::vector<std::string>{deletion(n[2]), kRefresh}));
    EXPECT_EQ(m.card.clock.sleeps().size(), 3u);
    EXPECT_FALSE(m.card.device.isOpen());
}

} // namespace
