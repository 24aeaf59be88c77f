#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

// Paints the message list's lines. Every line has the same height and one line of fixed-pitch text,
// so each line's text is laid out once and kept (until the font changes), the row size is measured
// once, and a paint only draws the kept glyphs of the visible rows.
//
// A line's number column (three blanks or digits after its marker) changes for every line when a
// page arrives, the rest of the line does not. A line is therefore kept by its text without the
// number: its glyphs come from one layout of the whole line, and a line that differs from a kept one
// only in the number is drawn from the kept glyphs with the number's glyphs put in. That is done only
// where it draws what a layout of the whole line draws: the kept layout's number must be one run of
// the font's own glyphs for those characters (nothing shaped them otherwise), each at one fixed
// advance from the last, with the rest of the line starting one advance after it; every digit and the
// blank must have that advance in that font; and each digit put in must have been seen laid out so in
// a number column of that font. Any other line is laid out whole, as before.
class MessageLineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many lines were laid out whole since the delegate was made (each kept line costs one).
    int wholeLayouts() const { return wholeLayouts_; }
    // How many rows were drawn by copying a kept picture, and how many pictures are kept.
    int picturesCopied() const { return picturesCopied_; }
    int picturesKept() const;

    // Where a line's number column starts: after the marker, which is either two blanks or one
    // character; -1 when the three characters there are not blanks and digits followed by a blank.
    static qsizetype numberColumnOf(const QString& text);

private:
    struct Laid {
        QList<QGlyphRun> before; // the glyphs before the number column (all of them without one)
        QGlyphRun number;        // the number column's three glyphs, for `digits`
        QList<QGlyphRun> after;  // the glyphs after the number column
        QString digits;          // the number column's characters `number` now holds
        qreal height = 0;        // the laid-out line's height
        bool numbered = false;   // the number can be put in (see the class comment)
        // No pixel the number's glyphs can touch is touched by the glyphs after it: the line's
        // picture without the number, with the number drawn over it, is the line drawn in order.
        bool numberApart = false;
        // The line drawn once (without the number) over a row of one colour, kept to be copied:
        // valid for that row size and ground, that pen, that place of the text and that format.
        QImage picture;
        QRgb pictureGround = 0;
        QRgb picturePen = 0;
        QPoint pictureText;
        quint64 pictureDrawn = 0; // when the picture was last drawn
        bool drawnBefore = false;
    };

    Laid& laidOut(const QString& text, const QFont& font) const;
    // Draws the line's kept picture (made first when it has none for this row) and the number over
    // it; false where the row is not one colour of a plain image in device pixels, where the
    // picture cannot be told apart from drawing the glyphs: the caller then draws the glyphs.
    bool drawPicture(QPainter* painter, const QRect& row, QPoint text, Laid& laid, int mostPictures) const;
    Laid layOut(const QString& text, const QFont& font, qsizetype column) const;
    // Puts `digits` into `laid`'s number column; false when a digit was not seen in the font's
    // number columns (the line is then laid out whole).
    bool putNumber(Laid& laid, QStringView digits) const;
    void resetFor(const QFont& font) const;
    // The runs without their glyphs that draw nothing (blanks): a line of the list is mostly blank
    // padding, and each glyph drawn costs a look-up in the glyph cache even when it has no pixels.
    QList<QGlyphRun> inkedOnly(const QList<QGlyphRun>& runs) const;

    // More lines than a full card shows twice over are never kept: the cache starts afresh.
    static constexpr qsizetype kMostKept = 1024;
    mutable QHash<QString, Laid> layouts_;
    mutable QFont layoutFont_;
    // The font of the number columns and the glyph and advance of each blank or digit seen laid out
    // in one; a number column in another font is never put in.
    mutable QRawFont numberFont_;
    mutable QHash<char16_t, quint32> numberGlyphs_;
    mutable qreal numberAdvance_ = 0;
    mutable bool numberFontChecked_ = false;
    // Which glyphs of the font of the first run met have no pixels (runs in other fonts are drawn
    // whole).
    mutable QRawFont inkFont_;
    mutable QHash<quint32, bool> blankGlyphs_;
    mutable int wholeLayouts_ = 0;
    // Pictures are kept for the rows drawn last only (each is a row of the list in pixels): at most
    // twice the rows the list shows (those on screen and as many again to scroll back to), so their
    // memory is bounded by twice the list's area on screen and a tall list never makes and drops
    // pictures at every paint. Past that, the quarter drawn longest ago goes.
    static int mostPicturesFor(const QStyleOptionViewItem& option);
    void dropOldestPictures(int most) const;
    mutable int pictures_ = 0;
    mutable quint64 draws_ = 0;
    mutable int picturesCopied_ = 0;
    // How far right of its origin the ink of the blank or any digit reaches, in the number font.
    mutable qreal numberInkRight_ = 0;
    mutable QSize rowSize_;
    mutable QFont rowFont_;
};
