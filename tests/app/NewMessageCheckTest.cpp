/*
 * Runs the new-message check against a simulated card and compares what it forwards, announces and
 * remembers. A test puts its old pages on the card first and then calls startUp, which reads them,
 * has the check remember the newest number and clears the records. Pages put on the card after
 * that are the new ones, and what the rig then records belongs to the checks alone. Forwarding,
 * list, sound and dialog write into one event list, so its order can be compared too.
 */
#include "CheckRig.h"

#include <gtest/gtest.h>

namespace {

// A minute counts when it divides evenly by the setting, within its own hour: 7 gives 56 and then
// minute 0 of the next hour, 4 minutes later, and 90 leaves minute 0 alone.
TEST(NewMessageCheck, RunsAtTheMinutesThatAreMultiplesOfCheck) {
    struct Case {
        qint16 check;
        std::vector<int> minutes; // of one hour, then minute 0 of the next
    } cases[] = {
        {5, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}},
        {7, {0, 7, 14, 21, 28, 35, 42, 49, 56, 60}},
        {60, {0, 60}},
        {90, {0, 60}},
    };
    std::vector<int> everyMinute;
    for (int m = 0; m <= 60; ++m)
        everyMinute.push_back(m);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({1, everyMinute});
    all.push_back({0, everyMinute});  // 0 counts as 1
    all.push_back({-3, everyMinute}); // so does a negative value

    Rig rig(false);
    rig.pages(2);
    // With no driver open the card's commands go nowhere, so the simulated card writes its two
    // pages to the file here, before startUp reads it.
    ASSERT_TRUE(rig.sim->refresh());
    rig.startUp();
    const QDateTime hour(QDate(2026, 12, 20), QTime(10, 0));
    for (const Case& c : all) {
        rig.settings.Check = c.check;
        std::vector<int> ran;
        for (int m = 0; m <= 60; ++m) {
            // Seconds stand at 17, so a check may not depend on a tick at second 0. For m = 60 the
            // clock shows 11:00:17.
            rig.clock.set(hour.addSecs(m * 60 + 17));
            // A check is recognized by its reading of the card: the count moves when tick starts
            // one and stays when it does not.
            const int before = rig.storeDrives.readings;
            rig.check.tick();
            rig.settle();
            if (rig.storeDrives.readings != before)
                ran.push_back(m);
        }
        EXPECT_EQ(ran, c.minutes) << "Check " << c.check;
    }
    EXPECT_TRUE(rig.forwarder.texts.empty());
}

TEST(NewMessageCheck, NothingNewRefreshesTwiceReadsOnceAndRebuildsNothing) {
    Rig rig;
    rig.pages(3);
    rig.startUp();
    EXPECT_EQ(rig.check.LastNewestNumber, 3);
    rig.runCheck();
    // One refresh is the check's own, the other goes with the reading in LoadCardMessages.
    EXPECT_EQ(rig.refreshCommands(), 2);
    EXPECT_EQ(rig.storeDrives.readings, 1);
    EXPECT_TRUE(rig.events.empty()); // nothing forwarded, no list, no sound, no dialog
    EXPECT_EQ(rig.check.LastNewestNumber, 3);
    // The card's pause: the long one of the check's own refresh.
    EXPECT_EQ(rig.clock.sleeps(), std::vector<std::chrono::milliseconds>{CardConnection::kCardCommandPause});
}

TEST(NewMessageCheck, ForwardsTheNewMessagesNewestFirstAndRemembersTheNewest) {
    Rig rig;
    rig.pages(20);
    rig.startUp();
    ASSERT_EQ(rig.check.LastNewestNumber, 20);
    ASSERT_EQ(rig.page(QStringLiteral("&ﾀﾛｳ&21番")), 21);
    ASSERT_EQ(rig.page(QStringLiteral("&ﾀﾛｳ&22番")), 22);
    rig.settings.Alarm = 0;
    rig.runCheck();
    EXPECT_EQ(rig.forwarder.texts, (std::vector<QString>{padded(QStringLiteral("&ﾀﾛｳ&22番")),
                                                         padded(QStringLiteral("&ﾀﾛｳ&21番"))}));
    // The newest of the two is remembered, although 21 is forwarded last; with 21 kept, page 22
    // would be forwarded again.
    EXPECT_EQ(rig.check.LastNewestNumber, 22);
    EXPECT_EQ(rig.refreshCommands(), 2);
    EXPECT_EQ(rig.storeDrives.readings, 1);
    EXPECT_EQ(rig.events.back(), QStringLiteral("list"));
    // The next check finds nothing new.
    rig.forget();
    rig.runCheck();
    EXPECT_TRUE(rig.events.empty());
}

// A reading that comes in while the check is still under way (a channel click) may hold a later
// page; that page is new at the next check, not lost.
TEST(NewMessageCheck, APageArrivingDuringTheListRebuildIsNewAtTheNextCheck) {
    Rig rig;
    rig.pages(3);
    rig.startUp();
    rig.settings.Alarm = 0;
    rig.page(QStringLiteral("&ﾀﾛｳ&4番"));
    rig.whileListing = [&] {
        rig.whileListing = nullptr;
        rig.page(QStringLiteral("&ﾀﾛｳ&5番"));
        ASSERT_TRUE(rig.sim->refresh());
        ASSERT_TRUE(rig.store.LoadCardMessages());
    };
    rig.runCheck();
    EXPECT_EQ(rig.forwarder.texts, (std::vector<QString>{padded(QStringLiteral("&ﾀﾛｳ&4番"))}));
    // Page 5 may be in the table by now, but this check did not forward it. Were 5 remembered
    // here, the next check would take that page for known.
    EXPECT_EQ(rig.check.LastNewestNumber, 4);
    rig.forget();
    rig.runCheck();
    EXPECT_EQ(rig.forwarder.texts, (std::vector<QString>{padded(QStringLiteral("&ﾀﾛｳ&5番"))}));
    EXPECT_EQ(rig.check.LastNewestNumber, 5);
}

TEST(NewMessageCheck, AfterTheNewestIsDeletedOnlyMessagesNeverSeenAreNew) {
    struct Case {
        const char* name;
        std::vector<QString> arriving; // pages that come after the deletion, before the check
        std::vector<QString> forwarded;
        qint32 lastNewest;
    } cases[] = {
        {"nothing arrives", {}, {}, 22},
        {"one arrives", {QStringLiteral("&ﾊﾅｺ&新着")}, {QStringLiteral("&ﾊﾅｺ&新着")}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.pages(20);
        rig.page(QStringLiteral("&ﾀﾛｳ&21番"));
        rig.page(QStringLiteral("&ﾀﾛｳ&22番"));
        rig.startUp();
        ASSERT_TRUE(rig.sim->remove(22));
        // The newest page left is 21, below the remembered 22. Nothing is new, and the number must
        // not go back.
        rig.runCheck(); // the check after the deletion
        for (const QString& text : c.arriving)
            rig.page(text);
        rig.runCheck();
        std::vector<QString> expected;
        for (const QString& text : c.forwarded)
            expected.push_back(padded(text));
        // The forwarder gets the text at its full 101 characters, hence the padding.
        EXPECT_EQ(rig.forwarder.texts, expected);
        EXPECT_EQ(rig.check.LastNewestNumber, c.lastNewest);
        if (c.forwarded.empty()) {
            EXPECT_TRUE(rig.events.empty()); // no list rebuilt, nothing announced
        }
    }
}

TEST(NewMessageCheck, ANewMessageAfterADeletionThatNoCheckSawIsTheOnlyNewOne) {
    Rig rig;
    rig.pages(5);
    rig.startUp();
    ASSERT_TRUE(rig.sim->remove(5));
    // The card holds five messages again, as at start-up, so a count would show no change; the
    // page's number does.
    const qint32 fresh = rig.page(QStringLiteral("&ｼﾞﾛｳ&来た"));
    rig.runCheck();
    EXPECT_EQ(rig.forwarder.texts, std::vector<QString>{padded(QStringLiteral("&ｼﾞﾛｳ&来た"))});
    EXPECT_EQ(rig.check.LastNewestNumber, fresh);
}

TEST(NewMessageCheck, AnEmptyCardAtStartUpTakesTheFirstMessageForNew) {
    Rig rig;
    rig.startUp();
    // 0 stands for a card without messages and lies below the number of the first page.
    EXPECT_EQ(rig.check.LastNewestNumber, 0);
    const qint32 first = rig.page(QStringLiteral("はじめて"));
    rig.runCheck();
    EXPECT_EQ(rig.forwarder.texts, std::vector<QString>{padded(QStringLiteral("はじめて"))});
    EXPECT_EQ(rig.check.LastNewestNumber, first);
    EXPECT_EQ(rig.events.back(), QStringLiteral("dialog"));
}

TEST(NewMessageCheck, AnnouncesWithSoundThenDialogOnlyWhenAlarmIsOne) {
    struct Case {
        qint16 alarm;
        std::vector<QString> events;
    } cases[] = {
        {1,
         {QStringLiteral("forward 新着"), QStringLiteral("list"), QStringLiteral("sound arrive3.wav"),
          QStringLiteral("dialog")}},
        {0, {QStringLiteral("forward 新着"), QStringLiteral("list")}},
        {2, {QStringLiteral("forward 新着"), QStringLiteral("list")}},
        {-1, {QStringLiteral("forward 新着"), QStringLiteral("list")}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.pages(1);
        rig.startUp();
        // Just the value 1 announces; 2 and -1 act like 0, yet forwarding and the list rebuild go
        // on with each of them.
        rig.settings.Alarm = c.alarm;
        rig.page(QStringLiteral("新着"));
        rig.runCheck();
        EXPECT_EQ(rig.events, c.events) << "Alarm " << c.alarm;
    }
}

TEST(NewMessageCheck, WithoutTheCardVolumeStopsAfterTheMessage) {
    Rig rig;
    rig.pages(2);
    rig.startUp();
    // LoadCardMessages now finds no drive, shows its box, asks for the program's end and returns
    // false. The table still holds the two pages from start-up, but the check must not go on with
    // them.
    rig.drives.unmap('E');
    rig.runCheck();
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_EQ(rig.prompts.shown[0].text, QStringLiteral("ソルナートT3が装着されていません。"));
    EXPECT_TRUE(rig.end.ended());
    EXPECT_TRUE(rig.events.empty());
}

} // namespace
