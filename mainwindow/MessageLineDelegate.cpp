#include "mainwindow/MessageLineDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

const QStaticText& MessageLineDelegate::layoutOf(const QString& text, const QFont& font) const {
    if (font != layoutFont_ || layouts_.size() >= kMostKept) {
        layouts_.clear();
        layoutFont_ = font;
    }
    auto it = layouts_.find(text);
    if (it == layouts_.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font);
        it = layouts_.insert(text, laidOut);
    }
    return *it;
}

QSize MessageLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style's measure of one line, taken once per font: every line is one line of the same font.
    if (!rowSize_.isValid() || option.font != rowFont_) {
        rowSize_ = QStyledItemDelegate::sizeHint(option, index);
        rowFont_ = option.font;
    }
    return rowSize_;
}

void MessageLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active)  ? QPalette::Active
                                                                                : QPalette::Inactive;
    painter->save();
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QStaticText& text = layoutOf(index.data(Qt::DisplayRole).toString(), option.font);
    // Placed as the style places an item's text: its margin at the left, centred in the row.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int top = option.rect.top() + (option.rect.height() - qRound(text.size().height())) / 2;
    painter->setClipRect(option.rect);
    painter->drawStaticText(QPoint(option.rect.left() + margin, top), text);
    painter->restore();
}
