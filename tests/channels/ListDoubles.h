#pragma once

#include "FakeClock.h"
#include "channels/BusyIndicator.h"
#include "channels/MessageDisplay.h"
#include "channels/MessageListView.h"

#include <functional>
#include <vector>

// The list's lines in memory. Like the list box, a change of the selection (clearing included) runs
// the selection handling.
class LinesDouble final : public MessageListView {
public:
    int lineCount() const override { return static_cast<int>(lines.size()); }
    QString line(int index) const override {
        return inRange(index) ? lines[static_cast<size_t>(index)] : QString();
    }
    void setLine(int index, const QString& text) override {
        if (inRange(index))
            lines[static_cast<size_t>(index)] = text;
    }
    void setLines(const QStringList& all) override {
        lines.assign(all.begin(), all.end());
        changeSelection(-1);
    }
    void clearLines() override {
        lines.clear();
        changeSelection(-1);
    }
    int selectedLine() const override { return selected; }
    void selectLine(int index) override {
        if (inRange(index))
            changeSelection(index);
    }

    std::vector<QString> lines;
    int selected = -1;
    std::function<void()> onSelectionChanged;

private:
    bool inRange(int index) const { return index >= 0 && index < lineCount(); }
    void changeSelection(int index) {
        if (index == selected)
            return;
        selected = index;
        if (onSelectionChanged)
            onSelectionChanged();
    }
};

// Remembers what the pane was asked to draw.
class DisplayDouble final : public MessageDisplay {
public:
    void DrawMessage(const QString& text) override { drawn.push_back(text); }
    std::vector<QString> drawn;
};

// Records, for each busy period, how many pauses of the clock had passed at its start and its end.
class BusyDouble final : public BusyIndicator {
public:
    explicit BusyDouble(const FakeClock& clock) : clock_(clock) {}
    void begin() override {
        if (depth_++ == 0)
            periods.push_back({clock_.sleeps().size(), 0});
    }
    void end() override {
        if (--depth_ == 0)
            periods.back().second = clock_.sleeps().size();
    }

    std::vector<std::pair<size_t, size_t>> periods;

private:
    const FakeClock& clock_;
    int depth_ = 0;
};
