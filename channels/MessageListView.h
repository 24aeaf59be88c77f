#pragma once

#include <QString>
#include <QStringList>

// The message list as the list logic sees it: lines of text, counted from 0 at the top, and one
// selected line. The window's list box is one; tests use others.
class MessageListView {
public:
    virtual ~MessageListView() = default;
    virtual int lineCount() const = 0;
    // The text of a line; empty for an index outside the list.
    virtual QString line(int index) const = 0;
    // Rewrites one line in place; the selection stays.
    virtual void setLine(int index, const QString& text) = 0;
    // Replaces every line; afterwards no line is selected (the change of the selection runs the
    // selection handling).
    virtual void setLines(const QStringList& lines) = 0;
    virtual void clearLines() = 0;
    // The selected line; -1 when none.
    virtual int selectedLine() const = 0;
    // Selects a line. Like a click, a change of the selection runs the list's selection handling
    // (MessageList::ShowMessageLine); selecting the line already selected changes nothing.
    virtual void selectLine(int index) = 0;
};
