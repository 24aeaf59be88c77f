#include "mainwindow/MessageLineDelegate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

namespace {

constexpr qsizetype kNumberWidth = 3;

bool isNumberCharacter(QChar c) {
    return c == u' ' || (c >= u'0' && c <= u'9');
}

// Whether a glyph's coverage picture has no pixel: in one byte a pixel (coverage, or a colour
// table's index, whose 0 is no coverage), or in four (no coverage is all of them 0).
bool isBlankPicture(const QImage& picture) {
    const bool byteWide = picture.format() == QImage::Format_Alpha8 || picture.format() == QImage::Format_Grayscale8 ||
                          picture.format() == QImage::Format_Indexed8;
    const QImage wide = byteWide ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    const int bytes = byteWide ? wide.width() : wide.width() * 4;
    for (int y = 0; y < wide.height(); ++y) {
        const uchar* row = wide.constScanLine(y);
        if (!std::all_of(row, row + bytes, [](uchar c) { return c == 0; }))
            return false;
    }
    return true;
}

// The blank and the ten digits: every character a number column can hold.
const QString& numberCharacters() {
    static const QString all = QStringLiteral(" 0123456789");
    return all;
}

} // namespace

qsizetype MessageLineDelegate::numberColumnOf(const QString& text) {
    // A read line's marker is two blanks, every other marker one character.
    const qsizetype column = text.startsWith(QStringLiteral("  ")) ? 2 : 1;
    if (text.size() <= column + kNumberWidth || text[column + kNumberWidth] != u' ')
        return -1;
    for (qsizetype i = column; i < column + kNumberWidth; ++i)
        if (!isNumberCharacter(text[i]))
            return -1;
    return column;
}

void MessageLineDelegate::resetFor(const QFont& font) const {
    layouts_.clear();
    pictures_ = 0;
    if (font != layoutFont_) {
        layoutFont_ = font;
        numberFont_ = QRawFont();
        numberGlyphs_.clear();
        numberAdvance_ = 0;
        numberFontChecked_ = false;
        numberInkRight_ = 0;
        inkFont_ = QRawFont();
        blankGlyphs_.clear();
    }
}

QList<QGlyphRun> MessageLineDelegate::inkedOnly(const QList<QGlyphRun>& runs) const {
    QList<QGlyphRun> inked;
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        if (!inkFont_.isValid())
            inkFont_ = raw;
        if (!(raw == inkFont_)) {
            inked.append(run);
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> keptGlyphs;
        QList<QPointF> keptPositions;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            auto blank = blankGlyphs_.find(glyphs[i]);
            if (blank == blankGlyphs_.end()) {
                // Blank: its picture in the font has no pixel that is not clear.
                // A glyph with an ink box is drawn; one without is looked at in its picture.
                blank = blankGlyphs_.insert(glyphs[i], raw.boundingRect(glyphs[i]).isEmpty() &&
                                                           isBlankPicture(raw.alphaMapForGlyph(glyphs[i], QRawFont::PixelAntialiasing)));
            }
            if (!*blank) {
                keptGlyphs.append(glyphs[i]);
                keptPositions.append(positions[i]);
            }
        }
        if (keptGlyphs.isEmpty())
            continue;
        QGlyphRun kept = run;
        kept.setGlyphIndexes(keptGlyphs);
        kept.setPositions(keptPositions);
        inked.append(kept);
    }
    return inked;
}

MessageLineDelegate::Laid MessageLineDelegate::layOut(const QString& text, const QFont& font,
                                                      qsizetype column) const {
    ++wholeLayouts_;
    // Laid out as a plain-text static text lays out its text: lines with their leading, one under
    // the other, none of them wrapped.
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
    }
    layout.endLayout();

    Laid laid;
    laid.height = layout.boundingRect().height();
    if (column >= 0 && layout.lineCount() == 1) {
        const QList<QGlyphRun> number = layout.glyphRuns(static_cast<int>(column), kNumberWidth);
        if (number.size() == 1 && number[0].glyphIndexes().size() == kNumberWidth) {
            const QGlyphRun& run = number[0];
            const QStringView digits = QStringView(text).mid(column, kNumberWidth);
            const QRawFont raw = run.rawFont();
            if (!numberFontChecked_) {
                // The first number column met decides the font whose number columns are put in: it
                // must give the blank and every digit one and the same advance.
                numberFontChecked_ = true;
                const QList<qreal> advances = [&] {
                    QList<qreal> xs;
                    for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(numberCharacters())))
                        xs.append(a.x());
                    return xs;
                }();
                if (!advances.isEmpty() && advances[0] > 0 &&
                    std::all_of(advances.begin(), advances.end(), [&](qreal a) { return a == advances[0]; })) {
                    numberFont_ = raw;
                    numberAdvance_ = advances[0];
                    for (const quint32 g : raw.glyphIndexesForString(numberCharacters())) {
                        const QRectF ink = raw.boundingRect(g);
                        if (ink.isEmpty())
                            continue;
                        numberInkRight_ = std::max(numberInkRight_, ink.right());
                    }
                }
            }
            const QList<QGlyphRun> after =
                layout.glyphRuns(static_cast<int>(column + kNumberWidth), static_cast<int>(text.size() - column - kNumberWidth));
            const QList<QPointF> positions = run.positions();
            const QList<quint32> glyphs = run.glyphIndexes();
            bool numbered = numberAdvance_ > 0 && raw == numberFont_ &&
                            raw.glyphIndexesForString(digits.toString()) == glyphs && !after.isEmpty() &&
                            !after[0].positions().isEmpty();
            for (qsizetype i = 0; numbered && i < kNumberWidth; ++i)
                numbered = positions[i] == positions[0] + QPointF(numberAdvance_ * qreal(i), 0);
            numbered = numbered && after[0].positions()[0] == positions[0] + QPointF(numberAdvance_ * kNumberWidth, 0);
            if (numbered) {
                for (qsizetype i = 0; i < kNumberWidth; ++i)
                    numberGlyphs_.insert(digits[i].unicode(), glyphs[i]);
                laid.before = inkedOnly(layout.glyphRuns(0, static_cast<int>(column)));
                laid.number = run;
                laid.after = inkedOnly(after);
                laid.digits = digits.toString();
                laid.numbered = true;
                // A pixel of margin each side of the ink boxes, for smoothing and hinting.
                const qreal numberRight = positions[0].x() + numberAdvance_ * (kNumberWidth - 1) + numberInkRight_ + 1;
                laid.numberApart = true;
                if (!laid.after.isEmpty()) {
                    const QGlyphRun& next = laid.after.front();
                    const qreal nextLeft = next.positions().front().x() +
                                           next.rawFont().boundingRect(next.glyphIndexes().front()).left() - 1;
                    laid.numberApart = std::floor(nextLeft) > std::ceil(numberRight);
                }
                return laid;
            }
        }
    }
    laid.before = inkedOnly(layout.glyphRuns());
    laid.digits = column >= 0 ? text.mid(column, kNumberWidth) : QString();
    return laid;
}

bool MessageLineDelegate::putNumber(Laid& laid, QStringView digits) const {
    QList<quint32> glyphs = laid.number.glyphIndexes();
    for (qsizetype i = 0; i < kNumberWidth; ++i) {
        const auto seen = numberGlyphs_.constFind(digits[i].unicode());
        if (seen == numberGlyphs_.cend())
            return false;
        glyphs[i] = *seen;
    }
    laid.number.setGlyphIndexes(glyphs);
    laid.digits = digits.toString();
    return true;
}

MessageLineDelegate::Laid& MessageLineDelegate::laidOut(const QString& text, const QFont& font) const {
    if (font != layoutFont_ || layouts_.size() >= kMostKept)
        resetFor(font);
    const qsizetype column = numberColumnOf(text);
    // A numbered line is kept by the rest of its text (the column's place first, so that lines with
    // the marker of one character and of two do not meet); a line kept whole by its whole text,
    // after a character no key of a numbered line starts with.
    QString key;
    if (column >= 0) {
        key.reserve(text.size() - kNumberWidth + 1);
        key += QChar(char16_t(column));
        key += QStringView(text).left(column);
        key += QStringView(text).mid(column + kNumberWidth);
    }
    if (column >= 0) {
        const QStringView digits = QStringView(text).mid(column, kNumberWidth);
        auto it = layouts_.find(key);
        if (it != layouts_.end() && it->numbered) {
            if (it->digits == digits || putNumber(*it, digits))
                return *it;
        }
        if (it == layouts_.end() || it->numbered) {
            Laid laid = layOut(text, font, column);
            if (laid.numbered) {
                it = layouts_.insert(key, std::move(laid));
                return *it;
            }
            // Not to be put in: the rest of this line is kept whole under its whole text, and its
            // key says so for the other numbers.
            layouts_.insert(key, Laid{});
            return *layouts_.insert(QChar(u'\0') + text, std::move(laid));
        }
    }
    const QString whole = QChar(u'\0') + text;
    auto it = layouts_.find(whole);
    if (it == layouts_.end())
        it = layouts_.insert(whole, layOut(text, font, -1));
    return *it;
}

int MessageLineDelegate::picturesKept() const {
    return static_cast<int>(std::count_if(layouts_.cbegin(), layouts_.cend(),
                                          [](const Laid& kept) { return !kept.picture.isNull(); }));
}

int MessageLineDelegate::mostPicturesFor(const QStyleOptionViewItem& option) {
    const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
    const int shown = view ? view->viewport()->height() : option.widget ? option.widget->height() : 0;
    // The rows on screen, the two cut at its edges counted.
    const int rows = option.rect.height() > 0 ? shown / option.rect.height() + 2 : 0;
    return 2 * rows;
}

void MessageLineDelegate::dropOldestPictures(int most) const {
    // Counted afresh (a line laid out again takes its picture with it), then, when there are more
    // than `most`, the oldest go until three quarters of `most` are left (a list made smaller loses
    // the pictures it no longer has room for at once). The picture about to be made counts.
    std::vector<quint64> drawn;
    for (const Laid& kept : std::as_const(layouts_))
        if (!kept.picture.isNull())
            drawn.push_back(kept.pictureDrawn);
    pictures_ = static_cast<int>(drawn.size()) + 1;
    if (pictures_ <= most)
        return;
    const auto keep = static_cast<std::ptrdiff_t>(std::max(0, most - most / 4 - 1));
    const auto cut = drawn.end() - keep - 1;
    std::nth_element(drawn.begin(), cut, drawn.end());
    for (Laid& kept : layouts_)
        if (!kept.picture.isNull() && kept.pictureDrawn <= *cut) {
            kept.picture = QImage();
            --pictures_;
        }
}

bool MessageLineDelegate::drawPicture(QPainter* painter, const QRect& row, QPoint text, Laid& laid,
                                      int mostPictures) const {
    if ((laid.numbered && !laid.numberApart) || mostPictures <= 0)
        return false;
    // The row must be plain 32-bit pixels of an image the painter reaches by a whole-pixel shift.
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const QImage& device = *static_cast<QImage*>(engine->paintDevice());
    const QTransform shift = painter->deviceTransform();
    if (shift.type() > QTransform::TxTranslate || shift.dx() != std::floor(shift.dx()) ||
        shift.dy() != std::floor(shift.dy()) || device.devicePixelRatio() != 1 || device.depth() != 32 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1 ||
        painter->pen().brush().style() != Qt::SolidPattern)
        return false;
    const QRect onDevice = row.translated(int(shift.dx()), int(shift.dy()));
    if (onDevice.isEmpty() || !device.rect().contains(onDevice))
        return false;
    // The row's ground as it is now: one colour, or the glyphs are drawn.
    const QRgb ground = reinterpret_cast<const QRgb*>(device.constScanLine(onDevice.top()))[onDevice.left()];
    for (int y = onDevice.top(); y <= onDevice.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(device.constScanLine(y)) + onDevice.left();
        if (!std::all_of(line, line + onDevice.width(), [ground](QRgb c) { return c == ground; }))
            return false;
    }
    const QRgb pen = painter->pen().color().rgba();
    const QPoint place = text - row.topLeft();
    // A line's first drawing draws its glyphs (most lines of a long list are drawn once, at the
    // start); its next one makes the picture.
    if (!laid.drawnBefore) {
        laid.drawnBefore = true;
        return false;
    }
    if (laid.picture.isNull() || laid.picture.size() != row.size() || laid.picture.format() != device.format() ||
        laid.pictureGround != ground || laid.picturePen != pen || laid.pictureText != place) {
        if (laid.picture.isNull() && ++pictures_ > mostPictures)
            dropOldestPictures(mostPictures);
        // The glyphs drawn over the ground as the painter would draw them on the row itself.
        laid.picture = QImage(row.size(), device.format());
        laid.picture.fill(ground);
        QPainter p(&laid.picture);
        p.setRenderHints(painter->renderHints());
        p.setPen(painter->pen());
        for (const QGlyphRun& run : laid.before)
            p.drawGlyphRun(place, run);
        for (const QGlyphRun& run : laid.after)
            p.drawGlyphRun(place, run);
        p.end();
        laid.pictureGround = ground;
        laid.picturePen = pen;
        laid.pictureText = place;
    } else {
        ++picturesCopied_;
    }
    laid.pictureDrawn = ++draws_;
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(row.topLeft(), laid.picture);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (laid.numbered)
        painter->drawGlyphRun(text, laid.number);
    return true;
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
    Laid& text = laidOut(index.data(Qt::DisplayRole).toString(), option.font);
    // Placed as the style places an item's text: its margin at the left, centred in the row.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int top = option.rect.top() + (option.rect.height() - qRound(text.height)) / 2;
    painter->setClipRect(option.rect);
    const QPoint at(option.rect.left() + margin, top);
    if (!drawPicture(painter, option.rect, at, text, mostPicturesFor(option))) {
        for (const QGlyphRun& run : text.before)
            painter->drawGlyphRun(at, run);
        if (text.numbered) {
            painter->drawGlyphRun(at, text.number);
            for (const QGlyphRun& run : text.after)
                painter->drawGlyphRun(at, run);
        }
    }
    painter->restore();
}
