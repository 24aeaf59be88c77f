#pragma once

#include <QHash>
#include <QSize>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints the message list's lines. Every line has the same height and one line of fixed-pitch text,
// so each line's text is laid out once and kept (until the font changes), the row size is measured
// once, and a paint only draws the kept layouts of the visible rows.
class MessageLineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QStaticText& layoutOf(const QString& text, const QFont& font) const;

    // More lines than a full card shows twice over are never kept: the cache starts afresh.
    static constexpr qsizetype kMostKept = 1024;
    mutable QHash<QString, QStaticText> layouts_;
    mutable QFont layoutFont_;
    mutable QSize rowSize_;
    mutable QFont rowFont_;
};
