#include "PairEditorRigs.h"

#include <QImage>
#include <QPointer>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace editortest;

// What the favourites editor does of its own; what it shares with the address book editor is in
// PairListEditorTest.
namespace {

const QString kTwo = pairFile(IndexRig::sample());

QString blanks(int n) {
    return QString(n, u' ');
}

TEST(FavoritesEditor, OpensWithTheRowsOfTheFilePaddedByShiftJisBytes) {
    IndexRig rig;
    rig.file(kTwo);
    rig.open();
    EXPECT_EQ(rig.window->windowTitle(), u"お気に入りの編集");
    // 天気予報 is 8 bytes, ﾆｭｰｽ 4 and 速報 4: the columns are 21 and 40 bytes wide.
    EXPECT_EQ(rows(rig.window->IndexList), (QStringList{u"天気予報"_s + blanks(13) + u"天気"_s + blanks(36),
                                                        u"ﾆｭｰｽ"_s + blanks(17) + u"速報"_s + blanks(36)}));
    EXPECT_TRUE(rig.browsing());
    EXPECT_TRUE(rig.window->NewChannel->isEnabled());
    EXPECT_TRUE(rig.window->EditMode.isEmpty());
    EXPECT_EQ(rig.favorites.FavoriteCount, 2);
    // The trailing blanks of the rows bring up no scroll bar that eats into the list, and the rows
    // are cut at its edge: nothing is drawn at the right end of a row, where only blanks reach.
    EXPECT_FALSE(rig.window->IndexList->horizontalScrollBar()->isVisible());
    QWidget* view = rig.window->IndexList->viewport();
    const QImage shown = view->grab().toImage();
    const QRect row = rig.window->IndexList->visualItemRect(rig.window->IndexList->item(1));
    const QRgb background = shown.pixel(view->width() - 2, row.center().y());
    int drawn = 0;
    for (int x = view->width() - 24; x < view->width(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            drawn += shown.pixel(x, y) != background;
    EXPECT_EQ(drawn, 0);
}

// A keyword already in the list is not saved, silently; the boxes keep what was typed.
TEST(FavoritesEditor, AKeywordAlreadyInTheListIsNotSaved) {
    struct Case {
        const char* name;
        bool edit; // 編集 of the first row instead of 追加
        QString channel;
        QString keyword;
    };
    for (const Case& c : {Case{"added with another's keyword", false, u"別名"_s, u"速報"_s},
                          Case{"edited, only the name changed", true, u"天気と予報"_s, u"天気"_s},
                          // saved trimmed, it would be the other row's keyword
                          Case{"added with blanks around another's keyword", false, u"別名"_s, u" 速報 "_s}}) {
        IndexRig rig;
        rig.file(kTwo);
        rig.open();
        const QByteArray before = rig.file();
        const QStringList rowsBefore = rows(rig.window->IndexList);
        if (c.edit) {
            clickRow(rig.window->IndexList, 0);
            click(rig.window->EditButton);
        } else {
            click(rig.window->AddButton);
        }
        type(rig.window->NewChannel, c.channel);
        type(rig.window->NewIndex, c.keyword);
        click(rig.window->SaveButton);
        EXPECT_EQ(rig.file(), before) << c.name;
        EXPECT_EQ(rows(rig.window->IndexList), rowsBefore) << c.name;
        EXPECT_EQ(rig.window->NewChannel->text(), c.channel) << c.name;
        EXPECT_EQ(rig.window->NewIndex->text(), c.keyword) << c.name;
        EXPECT_TRUE(rig.browsing()) << c.name;
        EXPECT_TRUE(rig.prompts.shown.empty()) << c.name;
    }
}

// Longer than the columns: stored whole, the row runs longer with one blank after the name. Blanks
// around the box texts are dropped in the file only.
TEST(FavoritesEditor, SavesNamesAndKeywordsOfAnyLengthWhole) {
    IndexRig rig;
    rig.open();
    const QString name = u"とても長いチャネルの名前で二十一文字を超える"_s; // 22 characters
    const QString keyword = u"  "_s + QString(45, u'K') + u" "_s;
    rig.add(name, keyword);
    EXPECT_EQ(rig.file(), sjis(u"1\r\n\""_s + name + u"\"\r\n\""_s + QString(45, u'K') + u"\"\r\n"_s));
    EXPECT_EQ(rows(rig.window->IndexList), QStringList{name + u' ' + keyword});
}

// Every write of index.dat, a deletion's too, empties the boxes (the address book editor's
// deletion leaves them).
TEST(FavoritesEditor, DeletingTheOnlyFavouriteEmptiesTheBoxesAndLeavesAnEmptyTreeAfterClose) {
    IndexRig rig;
    rig.file(u"1\r\n\"天気\"\r\n\"天気予報\"\r\n"_s);
    rig.open();
    ASSERT_GT(rig.tree.topLevelItemCount(), 0);
    rig.window->NewChannel->setText(u"残り"_s);
    clickRow(rig.window->IndexList, 0);
    click(rig.window->DeleteButton);
    ASSERT_EQ(rig.file(), "0\r\n");
    EXPECT_TRUE(rig.window->NewChannel->text().isEmpty());

    QPointer<frmIndex> window = rig.window;
    click(rig.window->QuitButton);
    EXPECT_EQ(rig.tree.topLevelItemCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    rig.window = nullptr;
}

TEST(FavoritesEditor, CloseRebuildsTheTreeWithTheSavedFavourites) {
    IndexRig rig;
    rig.file(kTwo);
    rig.open();
    rig.add(u"天気"_s, u"天気予報"_s);
    QPointer<frmIndex> window = rig.window;
    click(rig.window->QuitButton);
    QTreeWidgetItem* node = channeltree::findNode(rig.tree, u"天気予報"_s);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(channeltree::nodeCaption(node), u"天気");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    rig.window = nullptr;
}

} // namespace
