#include "mainwindow/ListWidgetLines.h"

#include <QListWidget>

int ListWidgetLines::lineCount() const {
    return list_.count();
}

QString ListWidgetLines::line(int index) const {
    const QListWidgetItem* item = list_.item(index);
    return item ? item->text() : QString();
}

void ListWidgetLines::setLine(int index, const QString& text) {
    if (QListWidgetItem* item = list_.item(index))
        item->setText(text);
}

void ListWidgetLines::setLines(const QStringList& lines) {
    // The list's own rows are rewritten in place, each only where its text differs, and rows are
    // added or taken at the end: a refill after one new page redraws the rows that changed, and the
    // list keeps its items, its scroll position and the keyboard focus. As after clear(), no line is
    // selected afterwards, and the selection's signals say so.
    list_.setCurrentRow(-1);
    const int count = static_cast<int>(lines.size());
    if (list_.count() > count)
        list_.model()->removeRows(count, list_.count() - count);
    const int kept = list_.count();
    for (int i = 0; i < kept; ++i) {
        QListWidgetItem* item = list_.item(i);
        if (item->text() != lines[i])
            item->setText(lines[i]);
    }
    if (count > kept)
        list_.addItems(lines.mid(kept));
}

void ListWidgetLines::clearLines() {
    list_.clear();
}

int ListWidgetLines::selectedLine() const {
    return list_.currentRow();
}

void ListWidgetLines::selectLine(int index) {
    if (index >= 0 && index < list_.count())
        list_.setCurrentRow(index);
}
