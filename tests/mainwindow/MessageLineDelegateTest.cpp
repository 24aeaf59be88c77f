// The message list's painter keeps each line's glyphs by the line's text without its number and puts
// the number's glyphs in. The lines it draws must be the very pixels of the whole line laid out
// afresh, for every kind of line, before and after every line is renumbered.
#include "channels/MessageList.h"
#include "mainwindow/MessageLineDelegate.h"
#include "store/MessageListLine.h"
#include "store/MessageRecord.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

namespace {

// The plain way: the whole line laid out afresh at every paint, placed where the list's painter
// places its text (the style's text margin at the left, centred in the row).
class WholeLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active)  ? QPalette::Active
                                                                                    : QPalette::Inactive;
        painter->save();
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        QStaticText text(index.data(Qt::DisplayRole).toString());
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), option.font);
        const int margin = option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const int top = option.rect.top() + (option.rect.height() - qRound(text.size().height())) / 2;
        painter->setClipRect(option.rect);
        painter->drawStaticText(QPoint(option.rect.left() + margin, top), text);
        painter->restore();
    }
};

MessageRecord record(quint8 state, int minute, const QString& text) {
    MessageRecord r;
    r.State = state;
    r.Year = 30;
    r.Month = 12;
    r.Day = 21;
    r.Hour = static_cast<quint8>(minute / 60 % 24);
    r.Minute = static_cast<quint8>(minute % 60);
    r.Text = text.leftJustified(MessageRecord::kTextLength, u' ');
    return r;
}

// Texts of every kind a card holds: ASCII, kanji and kana, half-width katakana (alone, first, after
// other text, with its voiced marks), the list's own markers inside a text, full-width blanks and
// forms, a link, a mail request, a split message's mark, an empty text and one of 100 characters.
const QStringList& kindsOfText() {
    static const QStringList texts{
        QStringLiteral("HELLO world 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
        QStringLiteral("会議は三時から第二会議室で行います"),
        QStringLiteral("ｱｲｳｴｵ ｶﾞｷﾞｸﾞ ﾊﾟﾋﾟﾌﾟ ｰｯ｡｢｣､･"),
        QStringLiteral("ﾃｽﾄ"),
        QStringLiteral("abc ｱｲｳ 漢字 かな 123"),
        QStringLiteral("&ﾀﾛｳ&明日の予定は未定です"),
        QStringLiteral("♪〆の印 ♪ 〆　全角の空白　ＡＢＣ１２３"),
        QStringLiteral("http://example.org/a?b=1&c=2 詳細"),
        QStringLiteral("分割された本文の一部$1"),
        QStringLiteral("$1の続き"),
        QString(),
        QStringLiteral("0123456789").repeated(10),
        QStringLiteral("ｶﾀｶﾅ").repeated(25),
        QStringLiteral("漢字とｶﾅ混じりの長い本文ですABCｱｲｳ").repeated(4).left(100),
    };
    return texts;
}

// `count` messages of the kinds above in turn, in all four states, oldest first.
std::vector<MessageRecord> messages(int count, int first) {
    static constexpr quint8 states[] = {MessageState::Unread, MessageState::Read, MessageState::Protected,
                                        MessageState::ProtectedRead};
    std::vector<MessageRecord> oldestFirst;
    for (int i = first; i < first + count; ++i)
        oldestFirst.push_back(record(states[i % 4], i * 7, kindsOfText()[i % kindsOfText().size()]));
    return oldestFirst;
}

// The lines of a card holding `view` (oldest first), with the two lines a protection and an
// unprotection rewrite in place.
QStringList linesOf(const std::vector<MessageRecord>& oldestFirst) {
    const std::vector<MessageRecord> view(oldestFirst.rbegin(), oldestFirst.rend());
    QStringList lines = listline::build(view, static_cast<int>(view.size()));
    lines[3] = listline::markedProtected(lines[3], 3);
    lines[12] = listline::markedProtected(lines[12], 12);
    lines[7] = listline::markedUnprotected(listline::markedProtected(lines[7], 7));
    lines[lines.size() - 2] = listline::markedRead(lines[lines.size() - 2]);
    return lines;
}

struct Lists {
    QListWidget ours;
    QListWidget plain;
    MessageLineDelegate* delegate = new MessageLineDelegate(&ours);

    explicit Lists(const QFont& font) {
        for (QListWidget* list : {&ours, &plain}) {
            list->setUniformItemSizes(true);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setTextElideMode(Qt::ElideNone);
            list->setFont(font);
            list->resize(900, 2200);
        }
        ours.setItemDelegate(delegate);
        plain.setItemDelegate(new WholeLineDelegate(&plain));
    }

    void show(const QStringList& lines, int selected) {
        for (QListWidget* list : {&ours, &plain}) {
            list->clear();
            list->addItems(lines);
            list->setCurrentRow(selected);
            // The items' places now, as the event loop would settle them before the next paint.
            list->doItemsLayout();
        }
    }

    // Both lists show every line, and the same pixels.
    void expectSamePixels(const char* when) {
        const QImage a = ours.viewport()->grab().toImage();
        const QImage b = plain.viewport()->grab().toImage();
        ASSERT_EQ(a.size(), b.size()) << when;
        ASSERT_GT(ours.visualItemRect(ours.item(ours.count() - 1)).bottom(), 0) << when;
        ASSERT_LT(ours.visualItemRect(ours.item(ours.count() - 1)).bottom(), a.height()) << when << ": not every line shows";
        int differing = 0;
        QPoint first;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << when << ": first at " << first.x() << "," << first.y() << ", row "
                                << ours.indexAt(first).row() << ": "
                                << ours.item(std::max(0, ours.indexAt(first).row()))->text().toStdString();
    }
};

TEST(MessageLinePainting, KeptGlyphsDrawWhatTheWholeLineLaidOutDraws) {
    struct Case {
        const char* name;
        QFont font;
        bool numbersPutIn; // a fixed-pitch font: the renumbered lines are drawn from kept glyphs
    } cases[] = {
        {"the list's font", designedFont(fontnames::Gothic, 9.75), true},
        {"the list's font, larger", designedFont(fontnames::Gothic, 14), true},
        // Digits and the blank of different widths: every renumbered line is laid out whole.
        {"a proportional font", designedFont(fontnames::PGothic, 9.75), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists lists(c.font);
        // 101 messages: numbers of one, two and three digits; the first renumbering takes lines
        // across from 10 to 9 and from 100 to 99.
        std::vector<MessageRecord> card = messages(101, 0);
        lists.show(linesOf(card), 100);
        lists.expectSamePixels("filled");
        // Pages arrive on the full card: the oldest goes, every line shows the message that was
        // one line lower with the number of its own line, one new line at the bottom.
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            card.erase(card.begin());
            card.push_back(messages(1, 100 + page)[0]);
            const int before = lists.delegate->wholeLayouts();
            const int copiedBefore = lists.delegate->picturesCopied();
            lists.show(linesOf(card), page == 2 ? 40 : 100);
            lists.expectSamePixels("renumbered");
            const int laidOut = lists.delegate->wholeLayouts() - before;
            const int copied = lists.delegate->picturesCopied() - copiedBefore;
            if (c.numbersPutIn) {
                // The new line, the four rewritten in place and the four rewritten at the last fill
                // (whose plain rest the list has not drawn yet), nothing else.
                EXPECT_LE(laidOut, 9);
                // A line's second drawing makes its picture; from the next renumbering on, the rows
                // are copied from their pictures with the number drawn over them, but for the lines
                // new at this page and the last and the two whose ground changed with the selection.
                if (page > 1)
                    EXPECT_GE(copied, 101 - 2 * 9 - 2);
            } else {
                EXPECT_GE(laidOut, 90);
                EXPECT_LE(copied, 101 - 90);
            }
        }
        // Painted again unchanged: nothing is laid out; every row drawn before is copied.
        const int before = lists.delegate->wholeLayouts();
        const int copiedBefore = lists.delegate->picturesCopied();
        lists.expectSamePixels("again");
        EXPECT_EQ(lists.delegate->wholeLayouts(), before);
        if (c.numbersPutIn)
            EXPECT_GE(lists.delegate->picturesCopied() - copiedBefore, 101 - 9);
    }
}

// A list longer than the pictures kept, scrolled through twice a page at a time (each page drawn
// twice, so that its lines get pictures): the pictures stay bounded, the rows drawn from the ones
// kept are still the whole lines' pixels.
TEST(MessageLinePainting, KeepsPicturesOfTheRowsDrawnLastOnly) {
    Lists lists(designedFont(fontnames::Gothic, 9.75));
    for (QListWidget* list : {&lists.ours, &lists.plain})
        list->resize(900, 40 * 14);
    std::vector<MessageRecord> card = messages(400, 0);
    const QStringList lines = linesOf(card);
    for (QListWidget* list : {&lists.ours, &lists.plain}) {
        list->addItems(lines);
        list->doItemsLayout();
    }
    for (int round = 0; round < 2; ++round)
        for (int top = 0; top < lines.size(); top += 30) {
            for (QListWidget* list : {&lists.ours, &lists.plain})
                list->scrollToItem(list->item(top), QAbstractItemView::PositionAtTop);
            for (int twice = 0; twice < 2; ++twice) {
                const QImage a = lists.ours.viewport()->grab().toImage();
                const QImage b = lists.plain.viewport()->grab().toImage();
                ASSERT_EQ(a, b) << "rows from " << top << ", round " << round;
            }
            // At most twice the rows the list shows (its 40 and the two cut at its edges).
            EXPECT_LE(lists.delegate->picturesKept(),
                      2 * (lists.ours.viewport()->height() / lists.ours.sizeHintForRow(0) + 2));
        }
    EXPECT_GT(lists.delegate->picturesCopied(), 300);
}

// A list tall enough to show 200 rows at once: every row has its picture after two paints, and the
// next paint copies them all (pictures kept for fewer rows than the list shows would be made and
// dropped at every paint).
TEST(MessageLinePainting, KeepsAPictureOfEveryRowATallListShows) {
    Lists lists(designedFont(fontnames::Gothic, 9.75));
    const QStringList lines = linesOf(messages(200, 0));
    for (QListWidget* list : {&lists.ours, &lists.plain}) {
        list->addItems(lines);
        list->resize(900, list->sizeHintForRow(0) * 200 + 2 * list->frameWidth() + 4);
        list->doItemsLayout();
    }
    lists.expectSamePixels("first");
    lists.expectSamePixels("second");
    const int copiedBefore = lists.delegate->picturesCopied();
    lists.expectSamePixels("third");
    EXPECT_EQ(lists.delegate->picturesCopied() - copiedBefore, 200);
    EXPECT_EQ(lists.delegate->picturesKept(), 200);
}

TEST(MessageLinePainting, FindsTheNumberColumnOfListLinesOnly) {
    const struct {
        QString line;
        qsizetype column;
    } cases[] = {
        {QStringLiteral("♪  1  30/12/21  10:05  text"), 1},
        {QStringLiteral("〆 12  30/12/21  10:05  text"), 1},
        {QStringLiteral("\u3000411  30/12/21  10:05  text"), 1},
        {QStringLiteral("    7  30/12/21  10:05  text"), 2},
        {QStringLiteral("   10  30/12/21"), 2},
        {QStringLiteral("♪1234 30/12/21"), -1},
        {QStringLiteral("♪ 1a  30/12/21"), -1},
        {QStringLiteral("♪ 12"), -1},
        {QStringLiteral("♪ 12x"), -1},
        {QString(), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageLineDelegate::numberColumnOf(c.line), c.column) << c.line.toStdString();
}

} // namespace
