#pragma once

#include "store/MessageListLine.h"
#include "store/MessageRecord.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

class BusyIndicator;
class CardCommandQueue;
class Channels;
class MessageDisplay;
class MessageListView;
class MessageStore;
class Prompts;

// The texts of the list's lines and how the state changes rewrite them. A blank here is the ASCII
// space; trimming removes ASCII spaces only.
namespace listline {

// The lines of the first `count` records of a channel view, oldest at the top: line L shows
// position count - 1 - L and carries the number L + 1.
QStringList build(const std::vector<MessageRecord>& view, int count);

// The text part of a line: everything from the fourth character after its first ":" (from its
// fourth character when it has none). On an unchanged line: a blank and the 100-character text.
QString textPart(QStringView line);

// The line after the message was marked read: the "♪" becomes two blanks.
QString markedRead(QStringView line);
// The line of a protected message: "〆", the blanks that restore the three-character number column
// (two before a one-digit number, one before two digits, none before three), then the line without
// its first character and without blanks around it.
QString markedProtected(QStringView line, int index);
// The line of an unprotected message: the "〆" becomes the full-width blank.
QString markedUnprotected(QStringView line);

// "$" and a digit: the mark with which a split message ends its parts and begins its later ones.
bool isSplitMark(QStringView mark);

// The text of the message split over line `index` and the lines below it, whose text parts are
// `texts` (one per line of the list).
QString assemble(const QStringList& texts, int index);

} // namespace listline

// The message list of the current channel: its lines, the message on display and the three state
// changes. Line L of the list shows position ChannelViewCount - 1 - L of the channel view.
//
// The state changes rewrite the line at once and ask the card queue for their commands; the list
// waits for nothing but the reading that a deletion's refill needs.
class MessageList final {
public:
    MessageList(Channels& channels, MessageStore& store, CardCommandQueue& commands, Prompts& prompts);

    // The list box, the message pane and the busy indicator of the window.
    void attach(MessageListView& view, MessageDisplay& display, BusyIndicator* busy = nullptr);
    // The window is going: the list does nothing until attached again.
    void detach();

    // Rebuilds the list from the channel view and selects the newest line (which shows it). An empty
    // view leaves the list empty, nothing selected and the pane as it was.
    void FillMessageList();
    // The new-message check's rebuild: the current channel's filter over the check's own reading
    // (no second reading of the card: the list shows what the check examined), then FillMessageList.
    // `then` runs when the list is filled.
    void RefreshMessageList(std::function<void()> then = {});

    qint32 LineMessageNumber(int line) const;
    // The line that shows the message; -1 when it is not in the list.
    int FindMessageLine(qint32 number) const;
    QString LineMessageText(int line) const;
    // The text to show for a line: a message split into parts is shown joined.
    QString AssembleMessageText(int line) const;

    // The selection handling of the list: shows the selected message and marks it read when unread.
    void ShowMessageLine();
    void ShowNextMessage();
    void ShowPreviousMessage();

    void MarkMessageRead(int line);
    // Asks, then deletes the selected message on the card and refills the list when the card has
    // done it and been read again; the busy cursor shows until then. With an empty list there is
    // nothing to delete, and nothing is asked.
    void DeleteSelectedMessage();
    // Protects the selected message, or unprotects it when it is protected.
    void ToggleProtection();

    // The message on display.
    qint32 ShownNumber = 0;
    QString ShownLineText;
    QString ShownText;

private:
    bool attached() const { return view_ && display_; }
    // The selected line of the attached list; -1 with no list attached or no line selected.
    int selectedListLine() const;
    // Whether the last reading of the card holds the message.
    bool isOnCard(qint32 number) const;

    Channels& channels_;
    MessageStore& store_;
    CardCommandQueue& commands_;
    Prompts& prompts_;
    MessageListView* view_ = nullptr;
    MessageDisplay* display_ = nullptr;
    BusyIndicator* busy_ = nullptr;
};
