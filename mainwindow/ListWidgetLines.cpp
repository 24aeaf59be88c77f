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
    list_.clear();
    list_.addItems(lines);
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
