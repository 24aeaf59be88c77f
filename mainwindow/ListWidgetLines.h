#pragma once

#include "channels/MessageListView.h"

class QListWidget;

// The window's list box as the message list's lines. Its selection handling is connected by the
// window: a change of the current row runs MessageList::ShowMessageLine.
class ListWidgetLines final : public MessageListView {
public:
    explicit ListWidgetLines(QListWidget& list) : list_(list) {}

    int lineCount() const override;
    QString line(int index) const override;
    void setLine(int index, const QString& text) override;
    void setLines(const QStringList& lines) override;
    void clearLines() override;
    int selectedLine() const override;
    void selectLine(int index) override;

private:
    QListWidget& list_;
};
