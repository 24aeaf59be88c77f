/*
 * Checks how messages become list lines, which message is shown, and how reading, protecting and
 * deleting change the lines and the card. ListRig joins the real channel and list logic to
 * in-memory doubles: a change of the selection in the lines runs ShowMessageLine(), which draws
 * the text and marks an unread message read through the card queue. Tests of text and navigation
 * load a card image straight into the store; tests of state changes receive pages on the simulated
 * card, call start() and settle(), and compare the commands, the pauses of the clock and the card
 * file. The log is cleared after the set-up where the commands of one action are compared.
 */
#include "channels/MessageList.h"
#include "CardImageBuilder.h"
#include "CardToolList.h"
#include "ListDoubles.h"
#include "QtPrinting.h"
#include "SimCardRig.h"
#include "cardsim/SimCard.h"
#include "channels/Channels.h"
#include "store/MessageListLine.h"

#include <gtest/gtest.h>

namespace {

// The last argument makes leftJustified() cut as well as pad, so the result has exactly the given
// width even for a longer text.
QString padded(const QString& text, int width = 100) {
    return text.leftJustified(width, u' ', true);
}

// The list over a simulated card: the channel logic, the list logic, and doubles for the list
// box, the pane and the busy cursor.
struct ListRig {
    // The order of the members matters. Channels and the list are built on the rig's store, clock,
    // queue and prompts, and the busy double keeps a reference to its clock, so the rig has to be
    // constructed first and destroyed last.
    SimCardRig rig;
    Channels channels{rig.store, rig.clock};
    MessageList list{channels, rig.store, rig.queue, rig.prompts};
    LinesDouble lines;
    DisplayDouble display;
    BusyDouble busy{rig.clock};

    ListRig() {
        // Stands in for the list box's selection signal: without it, selecting a line would
        // neither show a message nor mark it read. The lambda holds this, so a ListRig must stay
        // where it was built.
        lines.onSelectionChanged = [this] { list.ShowMessageLine(); };
        list.attach(lines, display, &busy);
    }

    // Every message of the card in the list, as at start-up.
    void start() {
        // RefreshChannel() takes the filling of the list as a callback, and settle() then lets the
        // queue finish, including the mark-read that showing the newest line may cause. A failed
        // ASSERT leaves this helper but not the calling test, which runs on.
        ASSERT_TRUE(channels.RefreshChannel([this] { list.FillMessageList(); }));
        settle();
    }
    // Takes in what the card queue reports until it has nothing left to do.
    void settle() { ASSERT_TRUE(rig.settle()); }

    // Messages given newest first, read straight into the table (the card itself stays empty).
    void loadTexts(const std::vector<QString>& newestFirst, quint8 state = 0x80) {
        CardImageBuilder b;
        // Numbers count down from the size, so the first text given gets the highest number: of
        // three texts the first is message 3 and the last message 1. The number then equals the
        // line index plus one.
        qint32 number = static_cast<qint32>(newestFirst.size());
        for (const QString& t : newestFirst)
            b.add(number--, t, state);
        rig.store.loadFromBytes(b.build());
        // FillMessageList() lists what the channels have filtered, so the filter has to run on the
        // newly loaded table first.
        channels.FilterByKeyword(QString());
        list.FillMessageList();
    }
};

TEST(ListLineFormat, MarkersNumbersDatesAndTimes) {
    // The year byte counts from 1996 and keeps two digits: 1 gives 97, 4 gives 00, 30 gives 26 and
    // a damaged 255 gives 351, cut to 51. Month, day and minute keep their last two digits too,
    // while the hour has room for three. States 0x40 and 0xC0 get 〆 and 0x80 gets blanks. 0x7F has
    // the bit 0x40 set and still gets ♪, so a test of that bit alone would pick the wrong marker.
    const struct {
        quint8 state, year, month, day, hour, minute;
        const char16_t* text;
        int lineNumber;
        const char16_t* head; // marker, number, blank, date, blank, time and the two blanks
    } cases[] = {
        {0x80, 1, 5, 3, 9, 5, u"ABC", 1, u"    1  97/05/03   9:05  "},
        {0x00, 1, 12, 10, 12, 30, u"ABC", 10, u"♪ 10  97/12/10  12:30  "},
        {0x40, 30, 12, 20, 0, 0, u"", 100, u"〆100  26/12/20   0:00  "},
        {0xC0, 4, 1, 1, 23, 59, u"会議", 7, u"〆  7  00/01/01  23:59  "},
        {0x01, 3, 12, 31, 18, 7, u"ｱｲｳ", 42, u"♪ 42  99/12/31  18:07  "},
        // A damaged slot's bytes keep the columns' widths; a number past three digits takes its room.
        {0x80, 255, 255, 255, 255, 255, u"X", 1234, u"  1234  51/55/55 255:55  "},
        {0x7F, 4, 0, 0, 0, 0, u"\u3000", 0, u"♪  0  00/00/00   0:00  "},
    };
    for (const auto& c : cases) {
        MessageRecord r;
        r.State = c.state;
        r.Year = c.year;
        r.Month = c.month;
        r.Day = c.day;
        r.Hour = c.hour;
        r.Minute = c.minute;
        r.Text = padded(QString::fromUtf16(c.text), MessageRecord::kTextLength);
        const QString expected = QString::fromUtf16(c.head) + padded(QString::fromUtf16(c.text));
        EXPECT_EQ(formatListLine(r, c.lineNumber), expected) << c.lineNumber;
    }
}

TEST(ListLineFormat, TheTextColumnTakesTheFirstHundredCharacters) {
    MessageRecord r;
    r.State = 0x80;
    r.Text = QString(101, u'x');
    const QString line = formatListLine(r, 1);
    // The 24 characters before the text are those of a read line, whose marker is two blanks. With
    // ♪ or 〆, one character each, the text starts one place earlier, so code must not cut lines at
    // a fixed column.
    EXPECT_EQ(line.size(), 24 + 100);
    EXPECT_EQ(line.right(100), QString(100, u'x'));
}

TEST(MessageListFill, OldestAtTheTopNewestSelectedAndShown) {
    ListRig l;
    l.loadTexts({QStringLiteral("thirteen"), QStringLiteral("twelve"), QStringLiteral("eleven")});
    ASSERT_EQ(l.lines.lineCount(), 3);
    for (int line = 0; line < 3; ++line) {
        EXPECT_TRUE(l.lines.line(line).startsWith(u"  " + QString::number(line + 1).rightJustified(3, u' ')))
            << l.lines.line(line).toStdString();
        EXPECT_EQ(l.list.LineMessageNumber(line), line + 1);
        EXPECT_EQ(l.list.FindMessageLine(line + 1), line);
    }
    EXPECT_EQ(l.lines.line(0).mid(24).trimmed(), QStringLiteral("eleven"));
    EXPECT_EQ(l.lines.selected, 2);
    EXPECT_EQ(l.list.ShownNumber, 3);
    // The text part starts at the fourth character after the time's colon. In "9:05  thirteen"
    // that is the second of the two blanks, which is why the shown text has one blank in front.
    EXPECT_EQ(l.list.ShownLineText, u' ' + padded(QStringLiteral("thirteen")));
    EXPECT_EQ(l.list.ShownText, l.list.ShownLineText);
    // One drawing for one filling: the selection goes straight from -1 to the newest line, so the
    // handler runs once.
    EXPECT_EQ(l.display.drawn, std::vector<QString>{l.list.ShownText});
    EXPECT_EQ(l.list.FindMessageLine(99), -1);
    // A line outside the list has message number 0, while a message that is not listed has line
    // -1, since 0 is a valid line.
    EXPECT_EQ(l.list.LineMessageNumber(3), 0);
    EXPECT_EQ(l.list.LineMessageNumber(-1), 0);
}

TEST(MessageListFill, LineNumbersOneTenAndAHundred) {
    ListRig l;
    std::vector<QString> texts;
    for (int i = 120; i >= 1; --i)
        texts.push_back(QStringLiteral("message %1").arg(i));
    l.loadTexts(texts);
    ASSERT_EQ(l.lines.lineCount(), 120);
    // The blank after the text's number is part of the check: without it "message 1" would also
    // match message 10 or 100.
    EXPECT_TRUE(l.lines.line(0).startsWith(u"    1  26/12/20  10:00  message 1 "));
    EXPECT_TRUE(l.lines.line(9).startsWith(u"   10  26/12/20  10:00  message 10 "));
    EXPECT_TRUE(l.lines.line(99).startsWith(u"  100  26/12/20  10:00  message 100 "));
    EXPECT_EQ(l.lines.selected, 119);
}

TEST(MessageListFill, AnEmptyChannelLeavesThePaneAndTheShownMessage) {
    ListRig l;
    l.loadTexts({QStringLiteral("only")});
    const qint32 shown = l.list.ShownNumber;
    l.channels.FilterByKeyword(QStringLiteral("nothing matches"));
    // Emptying the lines moves the selection from 0 to -1, which runs ShowMessageLine() with no
    // line selected. It must then draw nothing and keep ShownNumber, so the pane goes on showing
    // the last message.
    l.list.FillMessageList();
    EXPECT_EQ(l.lines.lineCount(), 0);
    EXPECT_EQ(l.lines.selected, -1);
    EXPECT_EQ(l.display.drawn.size(), 1u);
    EXPECT_EQ(l.list.ShownNumber, shown);
    // Navigation and protection do nothing on an empty list.
    l.list.ShowNextMessage();
    l.list.ShowPreviousMessage();
    l.list.ToggleProtection();
    l.settle();
    EXPECT_TRUE(l.rig.commands().empty());
}

TEST(MessageListText, TheTextPartOfALine) {
    ListRig l;
    l.loadTexts({QStringLiteral("ABC")});
    EXPECT_EQ(l.list.LineMessageText(0), u' ' + padded(QStringLiteral("ABC")));
    EXPECT_EQ(l.list.LineMessageText(1), QString());
    EXPECT_EQ(l.list.LineMessageText(-1), QString());
    // The text part starts at the fourth character after the first colon; without one, at the
    // line's fourth character.
    EXPECT_EQ(listline::textPart(u"♪  1  97/05/03   9:05  ABC"), QStringLiteral(" ABC"));
    // The first colon is the time's, so a colon inside the message does not move the start of the
    // text.
    EXPECT_EQ(listline::textPart(u"〆  1  97/05/03   9:05  a:b"), QStringLiteral(" a:b"));
    EXPECT_EQ(listline::textPart(u"no colon here"), QStringLiteral("colon here"));
    // Only one character follows the colon, so there is no fourth one and the result is empty
    // instead of a read past the end.
    EXPECT_EQ(listline::textPart(u"12:3"), QString());
}

TEST(MessageListText, SplitMessagesAreShownJoined) {
    // A part that goes on ends in "$" and a digit, and its continuation is a later line that
    // starts with the same pair. The joining looks downwards from the chosen line, skips lines
    // with other marks or none, and stops after the first continuation without a mark at its end:
    // "a$4", "$4b", "$4c" give "ab". Blanks at the outer ends go before the marks are looked for,
    // but those next to a mark stay: "Hi $5" and "$5 there" give "Hi  there" with two blanks.
    const struct {
        const char* name;
        std::vector<const char16_t*> oldestFirst;
        int line;
        const char16_t* expected; // nullptr: the line's own text part
    } cases[] = {
        {"first part", {u"Hello wor$1", u"$1ld, how are$1", u"$1 you?"}, 0, u"Hello world, how are you?"},
        {"middle part keeps its mark",
         {u"Hello wor$1", u"$1ld, how are$1", u"$1 you?"},
         1,
         u"$1ld, how are you?"},
        {"last part", {u"Hello wor$1", u"$1ld, how are$1", u"$1 you?"}, 2, nullptr},
        {"a dollar and a letter is no mark", {u"costs 5$A", u"$A more"}, 0, nullptr},
        {"a dollar alone is no mark", {u"costs 5$", u"$ more"}, 0, nullptr},
        {"later parts missing", {u"Part one$2"}, 0, u"Part one"},
        {"other messages between the parts",
         {u"Part one$2", u"something else", u"$2 and two"},
         0,
         u"Part one and two"},
        {"another mark is another message", {u"a$1", u"$2 b", u"$1 c"}, 0, u"a c"},
        {"a part of nothing but the mark", {u"a$3", u"$3", u"$3 end"}, 0, u"a end"},
        {"parts above are not looked at", {u"$1 before", u"x$1"}, 1, u"x"},
        {"the search stops at the last part", {u"a$4", u"$4b", u"$4c"}, 0, u"ab"},
        {"blanks around the parts", {u"  Hi $5  ", u"  $5 there  "}, 0, u"Hi  there"},
        {"full-width text",
         {u"会議は三時から$7", u"$7第二会議室で$7", u"$7行います"},
         0,
         u"会議は三時から第二会議室で行います"},
    };
    for (const auto& c : cases) {
        ListRig l;
        std::vector<QString> newestFirst;
        // The cases read from top to bottom as the list does, while loadTexts() wants the newest
        // first, so the parts are handed over in reverse.
        for (auto it = c.oldestFirst.rbegin(); it != c.oldestFirst.rend(); ++it)
            newestFirst.push_back(QString::fromUtf16(*it));
        l.loadTexts(newestFirst);
        // Where nothing is joined, the result is the line's text part untouched, with its leading
        // blank and its padding, and not a trimmed copy.
        const QString expected = c.expected ? QString::fromUtf16(c.expected) : l.list.LineMessageText(c.line);
        EXPECT_EQ(l.list.AssembleMessageText(c.line), expected) << c.name;
    }
}

TEST(MessageListNavigation, PreviousAndNextStopAtTheEnds) {
    ListRig l;
    l.loadTexts({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    l.list.ShowNextMessage(); // on the last line
    EXPECT_EQ(l.lines.selected, 2);
    EXPECT_EQ(l.display.drawn.size(), 1u);
    l.list.ShowPreviousMessage();
    l.list.ShowPreviousMessage();
    EXPECT_EQ(l.lines.selected, 0);
    EXPECT_EQ(l.list.ShownNumber, 1);
    l.list.ShowPreviousMessage(); // on the first line
    EXPECT_EQ(l.lines.selected, 0);
    l.list.ShowNextMessage();
    EXPECT_EQ(l.lines.selected, 1);
    EXPECT_EQ(l.list.ShownNumber, 2);
    // One drawing from the filling, two from the steps back and one from the step forward. The two
    // attempts beyond the ends keep the selection, so they draw nothing.
    EXPECT_EQ(l.display.drawn.size(), 4u);
}

TEST(MessageListSplit, TheJoinedTextIsWhatIsShown) {
    ListRig l;
    l.loadTexts(
        {QStringLiteral("$1 you?"), QStringLiteral("$1ld, how are$1"), QStringLiteral("Hello wor$1")});
    l.lines.selectLine(0);
    l.settle();
    EXPECT_EQ(l.list.ShownText, QStringLiteral("Hello world, how are you?"));
    // The joined text and the line's own text are kept apart: ShownLineText is still the first
    // part with its mark and its padding.
    EXPECT_EQ(l.list.ShownLineText, u' ' + padded(QStringLiteral("Hello wor$1")));
    EXPECT_EQ(l.display.drawn.back(), QStringLiteral("Hello world, how are you?"));
}

// The line rewrites of the state changes.
TEST(ListLineRewrites, MarkersAndTheNumberColumn) {
    // Protecting rebuilds the line and drops the blanks at its end, hence the trimmed expectation.
    // The index counts from 0, so index 8 belongs to number 9 and index 99 to number 100, which
    // fills the column right up to the marker. The old marker may be one character (♪ or a
    // full-width blank) or two blanks, and both kinds have to give the same result.
    const QString rest = QStringLiteral("  26/12/20  10:00  ") + padded(QStringLiteral("text"));
    const QString restTrimmed = QStringLiteral("  26/12/20  10:00  text");
    const struct {
        const char* name;
        QString line;
        int index;
        QString expected;
    } protectCases[] = {
        {"unread, number 9", u"♪  9" + rest, 8, u"〆  9" + restTrimmed},
        {"read, number 9", u"    9" + rest, 8, u"〆  9" + restTrimmed},
        {"unread, number 10", u"♪ 10" + rest, 9, u"〆 10" + restTrimmed},
        {"read, number 99", u"   99" + rest, 98, u"〆 99" + restTrimmed},
        {"read, number 100", u"  100" + rest, 99, u"〆100" + restTrimmed},
        {"unprotected, number 3", u"\u3000  3" + rest, 2, u"〆  3" + restTrimmed},
    };
    for (const auto& c : protectCases)
        EXPECT_EQ(listline::markedProtected(c.line, c.index), c.expected) << c.name;
    // Marking read puts two blanks in place of the one character ♪, so the line grows by one.
    // Unprotecting swaps one character for another and keeps the length. Neither touches the
    // padding.
    EXPECT_EQ(listline::markedRead(QString(u"♪  4" + rest)), QString(u"    4" + rest));
    EXPECT_EQ(listline::markedUnprotected(QString(u"〆 12" + rest)), QString(u"\u3000 12" + rest));
}

TEST(MessageStateChanges, ShowingAnUnreadMessageMarksItReadOnce) {
    ListRig l;
    const auto n = l.rig.receive({{QStringLiteral("first"), 0x80},
                                  {QStringLiteral("second"), 0x80},
                                  {QStringLiteral("third"), 0x80},
                                  {QStringLiteral("fourth"), 0x80},
                                  {QStringLiteral("fifth, unread"), 0x00},
                                  {QStringLiteral("sixth"), 0x80}});
    l.start();
    l.rig.clearLog();
    const QString before = l.lines.line(4);
    ASSERT_TRUE(before.startsWith(u"♪  5"));

    // The selection alone does the work: its handler shows the message, rewrites the line and
    // queues the attribute command with the refresh after it. That makes two commands, each
    // followed by a pause, hence the two sleeps below.
    l.lines.selectLine(4);

    l.settle();
    EXPECT_EQ(l.lines.line(4), u"  " + before.mid(1));
    EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{attributes(n[4], 0, 1), kRefresh}));
    EXPECT_EQ(l.rig.clock.sleeps().size(), 2u);
    // Nothing waits for a mark-read: no busy cursor.
    EXPECT_TRUE(l.busy.periods.empty());

    // Shown again: nothing is sent.
    l.rig.clearLog();
    l.lines.selectLine(3);
    l.settle();
    l.lines.selectLine(4);
    l.settle();
    EXPECT_TRUE(l.rig.commands().empty());
    // The card has it read; its file lists it with the read marker.
    EXPECT_EQ(cardToolList(l.rig.cardPath).value(4), l.lines.line(4));
}

TEST(MessageStateChanges, FillingMarksOnlyTheNewestLineRead) {
    ListRig l;
    const auto n = l.rig.receive({{QStringLiteral("old"), 0x00}, {QStringLiteral("new"), 0x00}});
    l.start();
    // The mark comes from showing a line, and a filling shows just the newest one. The first
    // refresh belongs to the reading; the older unread message keeps its ♪ until it is selected.
    EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{kRefresh, attributes(n[1], 0, 1), kRefresh}));
    EXPECT_TRUE(l.lines.line(0).startsWith(u"♪"));
    EXPECT_TRUE(l.lines.line(1).startsWith(u"    2"));
}

TEST(MessageStateChanges, ProtectingAndUnprotecting) {
    ListRig l;
    std::vector<SimCardRig::Page> pages;
    for (int i = 1; i <= 12; ++i)
        pages.push_back({QStringLiteral("page %1").arg(i), quint8(i == 9 ? 0x00 : 0x80)});
    const auto n = l.rig.receive(pages);
    l.start();
    l.lines.selectLine(8); // number 9, unread: marked read when shown
    l.settle();
    l.rig.clearLog();
    l.rig.clock.clearSleeps();
    // Drops what the set-up recorded, so that the empty list below speaks for the protection
    // alone.
    l.busy.periods.clear();

    const QString shown = l.lines.line(8);
    l.list.ToggleProtection();
    l.settle();
    const QString protectedLine = l.lines.line(8);
    EXPECT_EQ(shown, u"    9  26/12/20   9:05  " + padded(QStringLiteral("page 9")));
    // Protecting cut the padding, so the line now ends with its text. The text part must therefore
    // not be expected to be 100 characters long after a protection.
    EXPECT_EQ(protectedLine, QStringLiteral("〆  9  26/12/20   9:05  page 9"));
    EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{attributes(n[8], 1, 1), kRefresh}));
    EXPECT_EQ(l.rig.clock.sleeps().size(), 2u);
    EXPECT_TRUE(l.busy.periods.empty());
    EXPECT_TRUE(cardToolList(l.rig.cardPath).value(8).startsWith(u"〆  9"));
    // The selection is not read from the line again: the protected message stays on display.
    EXPECT_EQ(l.lines.selected, 8);

    l.rig.clearLog();
    l.list.ToggleProtection();
    l.settle();
    // The line keeps the trimmed form from the protection and gets a full-width blank as its
    // marker. The card file lists the same message with the two blanks of a read line, so the two
    // texts differ here and are not compared whole.
    EXPECT_EQ(l.lines.line(8), u"\u3000" + protectedLine.mid(1));
    EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{attributes(n[8], 0, 1), kRefresh}));
    EXPECT_TRUE(cardToolList(l.rig.cardPath).value(8).startsWith(u"    9"));

    // Numbers 10 and up: one blank, then none from 100 on (checked on the rewrite above).
    l.lines.selectLine(9);
    l.settle();
    l.list.ToggleProtection();
    l.settle();
    EXPECT_TRUE(l.lines.line(9).startsWith(u"〆 10  26/12/20"));
}

TEST(MessageStateChanges, AProtectedMessageFirstThingInTheRunStaysRead) {
    ListRig l;
    const auto n = l.rig.receive({{QStringLiteral("read already"), 0x80}});
    l.start(); // nothing to mark read: no attribute command has been sent yet
    l.rig.clearLog();
    l.list.ToggleProtection();
    l.settle();
    // The attribute command carries both the protection and the read mark. The read mark has to be
    // sent as 1 here although this run has not marked anything read before; otherwise protecting
    // would make the message unread on the card.
    EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{attributes(n[0], 1, 1), kRefresh}));
    std::string error;
    const auto card = cardsim::Card::open(l.rig.cardPath.toStdString(), &error);
    ASSERT_TRUE(card);
    // 0xC0 is the 0x80 the page arrived with plus 0x40 for the protection. The card file is opened
    // afresh, so this is what was really stored.
    EXPECT_EQ(card->messages().at(0).state, 0xC0);
}

TEST(MessageStateChanges, MarkingReadAfterAProtectionDoesNotProtect) {
    ListRig l;
    const auto n = l.rig.receive({{QStringLiteral("unread"), 0x00}, {QStringLiteral("newest"), 0x80}});
    l.start();
    l.list.ToggleProtection(); // the newest
    l.settle();
    l.rig.clearLog();
    l.lines.selectLine(0);
    l.settle();
    // The protection sent for the newest message must not carry over: the command for the other
    // one has to say 0, or reading it would protect it as well.
    EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{attributes(n[0], 0, 1), kRefresh}));
    const QStringList listed = cardToolList(l.rig.cardPath);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].startsWith(u"    1")) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith(u"〆  2")) << listed[1].toStdString();
}

TEST(MessageStateChanges, DeletionAsksAndRebuildsTheList) {
    const struct {
        int selected;
        Prompts::Answer answer;
        const char16_t* question;
        int selectedAfter; // -1: the list is left as it was
    } cases[] = {
        {5, Prompts::Answer::Ok, u"No6のメッセージを削除しますか？", 4},
        {0, Prompts::Answer::Ok, u"No1のメッセージを削除しますか？", 0},
        {7, Prompts::Answer::Ok, u"No8のメッセージを削除しますか？", 6},
        {5, Prompts::Answer::Cancel, u"No6のメッセージを削除しますか？", -1},
    };
    for (const auto& c : cases) {
        ListRig l;
        std::vector<SimCardRig::Page> pages;
        for (int i = 1; i <= 8; ++i)
            pages.push_back({QStringLiteral("page %1").arg(i), 0x80});
        const auto n = l.rig.receive(pages);
        l.start();
        l.lines.selectLine(c.selected);
        l.settle();
        const std::vector<QString> before = l.lines.lines;
        l.rig.clearLog();
        l.rig.clock.clearSleeps();
        l.rig.prompts.answers = {c.answer};

        l.list.DeleteSelectedMessage();

        l.settle();
        ASSERT_EQ(l.rig.prompts.shown.size(), 1u);
        EXPECT_EQ(l.rig.prompts.shown[0].text, QString::fromUtf16(c.question));
        EXPECT_EQ(l.rig.prompts.shown[0].caption, QStringLiteral("メッセージの削除"));
        EXPECT_EQ(l.rig.prompts.shown[0].icon, Prompts::Icon::Question);
        EXPECT_EQ(l.rig.prompts.shown[0].buttons, Prompts::Buttons::OkCancel);
        if (c.answer == Prompts::Answer::Cancel) {
            // A refusal must leave everything as it was: no command is sent, and the lines and the
            // selection stay.
            EXPECT_TRUE(l.rig.commands().empty());
            EXPECT_EQ(l.lines.lines, before);
            EXPECT_EQ(l.lines.selected, c.selected);
            continue;
        }
        const qint32 deleted = n[static_cast<size_t>(c.selected)];
        // Delete and refresh with their pauses, the extra pause, then the reading's own refresh.
        EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{deletion(deleted), kRefresh, kRefresh}));
        EXPECT_EQ(l.rig.clock.sleeps().size(), 3u);
        // The busy cursor shows from the answer until the refilled list: over the three pauses.
        EXPECT_EQ(l.busy.periods, (std::vector<std::pair<size_t, size_t>>{{0, 3}}));
        ASSERT_EQ(l.lines.lineCount(), 7);
        EXPECT_EQ(l.lines.selected, c.selectedAfter);
        // The handler must have shown the newly selected message; ShownNumber would otherwise
        // still name another one.
        EXPECT_EQ(l.list.ShownNumber, l.list.LineMessageNumber(c.selectedAfter));
        EXPECT_EQ(l.list.FindMessageLine(deleted), -1);
        // Whole lines can be compared here because the refilled list is formatted afresh from the
        // card, without traces of earlier rewrites.
        EXPECT_EQ(cardToolList(l.rig.cardPath), QStringList(l.lines.lines.begin(), l.lines.lines.end()));
        EXPECT_EQ(l.channels.ChannelTotalText, QStringLiteral("このチャネルのメッセージ総数は 7件です。"));
    }
}

// The question waits for the user while the timer's check may read the card and rebuild the list;
// on a full card a new page pushes the oldest message out and every line moves up by one.
TEST(MessageStateChanges, TheDeletionTakesTheMessageConfirmedThoughTheListChangedMeanwhile) {
    const struct {
        const char* name;
        int selected;
        bool deleted;     // false: the confirmed message left the card during the question
        int selectedAfter; // the line above where the message stood at the deletion
    } cases[] = {
        {"the lines moved up", 5, true, 3},
        {"the message itself was pushed out", 0, false, -1},
    };
    for (const auto& c : cases) {
        ListRig l;
        std::vector<SimCardRig::Page> pages;
        for (int i = 1; i <= cardsim::kCapacity; ++i)
            pages.push_back({QStringLiteral("page %1").arg(i), 0x80});
        const auto n = l.rig.receive(pages);
        l.start();
        l.lines.selectLine(c.selected);
        l.settle();
        const qint32 confirmed = n[static_cast<size_t>(c.selected)];
        // Runs while the question is open and does what a timer's check would: a new page arrives,
        // the lines are cleared and the list is filled again. That leaves the newest line
        // selected, so a deletion that read the selection again after the answer would remove the
        // new page. The log is cleared at the end to leave just the deletion's own commands.
        l.rig.prompts.whileShown = [&] {
            l.rig.receive({{QStringLiteral("a new page"), 0x80}});
            l.lines.clearLines();
            ASSERT_TRUE(l.channels.RefreshChannel([&] { l.list.FillMessageList(); }));
            l.settle();
            l.rig.clearLog();
        };
        l.list.DeleteSelectedMessage();
        l.settle();
        ASSERT_EQ(l.rig.prompts.shown.size(), 1u) << c.name;
        EXPECT_EQ(l.rig.prompts.shown[0].text, u"No" + QString::number(c.selected + 1) +
                                                   QStringLiteral("のメッセージを削除しますか？"));
        EXPECT_EQ(l.list.FindMessageLine(confirmed), -1) << c.name;
        if (!c.deleted) {
            // With the confirmed message gone nothing may be sent, as the command could hit
            // another message. The list stays full: one page came in and one went out.
            EXPECT_TRUE(l.rig.commands().empty()) << c.name;
            EXPECT_EQ(l.lines.lineCount(), cardsim::kCapacity) << c.name;
            continue;
        }
        EXPECT_EQ(l.rig.commands(), (std::vector<std::string>{deletion(confirmed), kRefresh, kRefresh}));
        // Its neighbours are still there, and the card lists what the list shows.
        EXPECT_GE(l.list.FindMessageLine(confirmed - 1), 0);
        EXPECT_GE(l.list.FindMessageLine(confirmed + 1), 0);
        EXPECT_EQ(l.lines.selected, c.selectedAfter);
        // The pages were received one after another, so the message above the deleted one has the
        // number before it.
        EXPECT_EQ(l.list.ShownNumber, confirmed - 1);
        EXPECT_EQ(cardToolList(l.rig.cardPath), QStringList(l.lines.lines.begin(), l.lines.lines.end()));
    }
}

TEST(MessageStateChanges, DeletionWithAnEmptyListDoesNothing) {
    ListRig l;
    l.start();
    l.rig.clearLog();
    ASSERT_EQ(l.lines.lineCount(), 0);
    // Without a selected line there is nothing to name in the question, so it is not even asked.
    l.list.DeleteSelectedMessage();
    l.settle();
    EXPECT_TRUE(l.rig.prompts.shown.empty());
    EXPECT_TRUE(l.rig.commands().empty());
    EXPECT_TRUE(l.rig.clock.sleeps().empty());
}

TEST(MessageStateChanges, DeletionBringsBackTheCurrentChannel) {
    ListRig l;
    const auto n = l.rig.receive({{QStringLiteral("apple one"), 0x80, 'A'},
                                  {QStringLiteral("banana"), 0x80, 'B'},
                                  {QStringLiteral("apple two"), 0x80, 'A'},
                                  {QStringLiteral("apple three"), 0x80, 'B'}});
    l.start();
    // The favourite "apple" goes by the text and takes n[0], n[2] and n[3], whatever their
    // letters. The channels just choose the messages; the test has to fill the list itself after
    // each choice.
    ASSERT_EQ(l.channels.SelectChannel(QStringLiteral("apple"), QStringLiteral("りんご")),
              Channels::Outcome::Listed);
    l.settle();
    l.list.FillMessageList();
    // A search replaces the list; the deletion brings the favourite's messages back.
    ASSERT_TRUE(l.channels.SearchKeyword(QStringLiteral("banana")));
    l.settle();
    l.list.FillMessageList();
    ASSERT_EQ(l.lines.lineCount(), 1);
    ASSERT_TRUE(l.channels.SearchKeyword(QStringLiteral("apple")));
    l.settle();
    l.list.FillMessageList();
    l.lines.selectLine(1); // "apple two"
    l.settle();
    // The list on display comes from a search, but the refilling goes by the current channel,
    // which the searches did not change. Of the favourite's three messages two are left, which the
    // total confirms.
    l.list.DeleteSelectedMessage();
    l.settle();
    ASSERT_EQ(l.lines.lineCount(), 2);
    EXPECT_EQ(l.list.LineMessageNumber(0), n[0]);
    EXPECT_EQ(l.list.LineMessageNumber(1), n[3]);
    EXPECT_EQ(l.lines.selected, 0);
    EXPECT_EQ(l.channels.ChannelTotalText, QStringLiteral("このチャネルのメッセージ総数は 2件です。"));
}

TEST(MessageStateChanges, TheLastButOneMessageLeavesTheNewestSelected) {
    ListRig l;
    const auto n = l.rig.receive({{QStringLiteral("a"), 0x80}, {QStringLiteral("b"), 0x80}});
    l.start();
    l.lines.selectLine(0);
    l.settle();
    l.list.DeleteSelectedMessage();
    l.settle();
    ASSERT_EQ(l.lines.lineCount(), 1);
    EXPECT_EQ(l.lines.selected, 0);
    EXPECT_EQ(l.list.ShownNumber, n[1]);
}

TEST(MessageStateChanges, WithoutADriverEverythingCompletesAndTheLineStaysChanged) {
    ListRig l;
    l.rig.receive({{QStringLiteral("unread"), 0x00}, {QStringLiteral("newest"), 0x80}});
    // The driver is closed before the start, yet the list still fills and both changes below run
    // to their end, so a failing card must not leave the queue stuck.
    l.rig.card.closeDriver();
    l.start();
    l.lines.selectLine(0);
    l.settle();
    EXPECT_TRUE(l.lines.line(0).startsWith(u"    1"));
    l.list.ToggleProtection();
    l.settle();
    EXPECT_TRUE(l.lines.line(0).startsWith(u"〆  1"));
    // Two pauses for the mark-read and two for the protection: they are kept even though the
    // commands do not reach the card. The lines are rewritten whatever becomes of the commands, so
    // list and card differ from here on.
    EXPECT_EQ(l.rig.clock.sleeps().size(), 4u);
    // The card did not change: its file still lists the message unread.
    EXPECT_TRUE(cardToolList(l.rig.cardPath).value(0).startsWith(u"♪  1"));
}

} // namespace
