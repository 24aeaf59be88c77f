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
    // Replaces every line; afterwards no line is selected.
    virtual void setLines(const QStringList& lines) = 0;
    virtual void clearLines() = 0;
    // The selected line; -1 when none.
    virtual int selectedLine() const = 0;
    // Selects a line. Like a click, a change of the selection runs the list's selection handling
    // (MessageList::ShowMessageLine); selecting the line already selected changes nothing.
    virtual void selectLine(int index) = 0;
};

// Where the selected message is drawn.
class MessageDisplay {
public:
    virtual ~MessageDisplay() = default;
    virtual void DrawMessage(const QString& text) = 0;
};

// Shows that the program is busy while the card carries out commands (the window is blocked then).
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// Shows the busy indicator for the life of the scope; no indicator, no effect.
class BusyScope final {
public:
    explicit BusyScope(BusyIndicator* indicator) : indicator_(indicator) {
        if (indicator_)
            indicator_->begin();
    }
    ~BusyScope() {
        if (indicator_)
            indicator_->end();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndicator* indicator_;
};
