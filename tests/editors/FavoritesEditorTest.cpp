#include "EditorTestKit.h"
#include "PromptRecorder.h"
#include "channels/ChannelTree.h"
#include "channels/Favorites.h"
#include "editors/frmIndex.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace editortest;

namespace {

// The favourites editor over index.dat in a folder of its own, beside a channel tree.
struct IndexRig {
    QTemporaryDir dir;
    QString path = dir.filePath(u"index.dat"_s);
    FavoritesTable favorites;
    QTreeWidget tree;
    PromptRecorder prompts;
    frmIndex* window = nullptr;

    void file(const QString& text) { writeBytes(path, sjis(text)); }
    QByteArray file() const { return readBytes(path); }

    void open() {
        channeltree::BuildChannelTree(tree, favorites, path);
        window = new frmIndex(favorites, tree, path, prompts);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ~IndexRig() { delete window; }

    bool browsing() const { return showsBrowsingButtons(*window); }
    bool entering() const {
        return showsEnteringButtons(*window) && window->NewChannel->isEnabled() &&
               window->NewIndex->isEnabled();
    }
    void add(const QString& name, const QString& keyword) {
        click(window->AddButton);
        type(window->NewChannel, name);
        type(window->NewIndex, keyword);
        click(window->SaveButton);
    }
};

const QString kTwo = u"2\r\n\"天気予報\"\r\n\"天気\"\r\n\"ﾆｭｰｽ\"\r\n\"速報\"\r\n"_s;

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

TEST(FavoritesEditor, OpeningWithoutAFileCreatesItWithTheQuotedZero) {
    IndexRig rig;
    rig.window = new frmIndex(rig.favorites, rig.tree, rig.path, rig.prompts);
    EXPECT_EQ(rig.file(), "\"0\"\r\n");
    EXPECT_EQ(rig.window->IndexList->count(), 0);
}

TEST(FavoritesEditor, AddSavesTheNewPairAtTheEndAndEmptiesTheBoxes) {
    IndexRig rig;
    rig.file(kTwo);
    rig.open();
    click(rig.window->AddButton);
    EXPECT_TRUE(rig.entering());
    EXPECT_EQ(rig.window->EditMode, u"NEW");
    type(rig.window->NewChannel, u"天気"_s);
    type(rig.window->NewIndex, u"天気予報"_s);
    click(rig.window->SaveButton);

    EXPECT_EQ(
        rig.file(),
        sjis(u"3\r\n\"天気予報\"\r\n\"天気\"\r\n\"ﾆｭｰｽ\"\r\n\"速報\"\r\n\"天気\"\r\n\"天気予報\"\r\n"_s));
    // A saved row is padded by characters.
    EXPECT_EQ(rows(rig.window->IndexList).last(),
              QString(u"天気"_s + blanks(19) + u"天気予報"_s + blanks(36)));
    EXPECT_TRUE(rig.window->NewChannel->text().isEmpty());
    EXPECT_TRUE(rig.window->NewIndex->text().isEmpty());
    EXPECT_TRUE(rig.browsing());
    EXPECT_FALSE(rig.window->NewChannel->isEnabled());
    EXPECT_TRUE(rig.window->EditMode.isEmpty());
    EXPECT_EQ(rig.favorites.FavoriteCount, 3);
    EXPECT_TRUE(rig.prompts.shown.empty());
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

TEST(FavoritesEditor, EditAndDeleteWithNoRowSelectedDoNothing) {
    IndexRig rig;
    rig.file(kTwo);
    rig.open();
    click(rig.window->EditButton);
    EXPECT_TRUE(rig.browsing());
    EXPECT_TRUE(rig.window->NewChannel->text().isEmpty());
    click(rig.window->DeleteButton);
    EXPECT_EQ(rig.window->IndexList->count(), 2);
    EXPECT_EQ(rig.file(), sjis(kTwo));
}

// 追加, ｷｬﾝｾﾙ, then 編集 (by a double-click) and 保存 with a new keyword: the row is replaced in
// place. The boxes get the whole name, however long, and the name keeps its blank.
TEST(FavoritesEditor, EditReplacesTheSelectedRowWithTheWholePair) {
    IndexRig rig;
    rig.file(u"2\r\n\"山田 太郎さんの連絡\"\r\n\"山田\"\r\n\"ﾆｭｰｽ\"\r\n\"速報\"\r\n"_s);
    rig.open();
    click(rig.window->AddButton);
    click(rig.window->CancelButton);
    EXPECT_TRUE(rig.browsing());
    EXPECT_FALSE(rig.window->NewChannel->isEnabled());

    doubleClickRow(rig.window->IndexList, 0);
    ASSERT_TRUE(rig.entering());
    EXPECT_TRUE(rig.window->EditMode.isEmpty());
    EXPECT_EQ(rig.window->NewChannel->text(), u"山田 太郎さんの連絡");
    EXPECT_EQ(rig.window->NewIndex->text(), u"山田");
    type(rig.window->NewIndex, u"山田太郎"_s);
    click(rig.window->SaveButton);

    EXPECT_EQ(rig.file(),
              sjis(u"2\r\n\"山田 太郎さんの連絡\"\r\n\"山田太郎\"\r\n\"ﾆｭｰｽ\"\r\n\"速報\"\r\n"_s));
    EXPECT_EQ(rig.window->IndexList->count(), 2);
    EXPECT_EQ(rows(rig.window->IndexList).first(),
              QString(u"山田 太郎さんの連絡"_s + blanks(11) + u"山田太郎"_s + blanks(36)));
    EXPECT_EQ(rig.favorites.Favorites.front(), (Favorite{u"山田 太郎さんの連絡"_s, u"山田太郎"_s}));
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

TEST(FavoritesEditor, DeletingTheOnlyFavouriteLeavesABareZeroAndAnEmptyTreeAfterClose) {
    IndexRig rig;
    rig.file(u"1\r\n\"天気\"\r\n\"天気予報\"\r\n"_s);
    rig.open();
    ASSERT_GT(rig.tree.topLevelItemCount(), 0);
    rig.window->NewChannel->setText(u"残り"_s);
    clickRow(rig.window->IndexList, 0);
    click(rig.window->DeleteButton);
    EXPECT_EQ(rig.file(), "0\r\n");
    EXPECT_EQ(rig.window->IndexList->count(), 0);
    EXPECT_TRUE(rig.window->NewChannel->text().isEmpty()); // the save empties the boxes
    EXPECT_EQ(rig.favorites.FavoriteCount, 0);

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

// What cannot reach index.dat as typed is refused with a message naming it; the window stays
// entering with the boxes as typed, and the file and the list stay as they were.
TEST(FavoritesEditor, RefusesACharacterTheFileCannotHold) {
    struct Case {
        const char* name;
        QString keyword;
        bool pasted;
        QString named;
    };
    const Case cases[] = {
        {"accented letter", u"café"_s, false, u"「é」(U+00E9)"_s},
        {"character beyond U+FFFF", u"晴れ😀"_s, true, u"「😀」(U+1F600)"_s},
        {"double quote", u"a\"b"_s, false, u"「\"」"_s},
    };
    for (const Case& c : cases) {
        IndexRig rig;
        rig.file(kTwo);
        rig.open();
        click(rig.window->AddButton);
        type(rig.window->NewChannel, u"新"_s);
        if (c.pasted) {
            type(rig.window->NewIndex, QString());
            paste(rig.window->NewIndex, c.keyword);
        } else {
            type(rig.window->NewIndex, c.keyword);
        }
        ASSERT_EQ(rig.window->NewIndex->text(), c.keyword) << c.name;
        click(rig.window->SaveButton);
        ASSERT_EQ(rig.prompts.shown.size(), 1u) << c.name;
        EXPECT_TRUE(rig.prompts.shown[0].text.contains(c.named))
            << c.name << " " << qPrintable(rig.prompts.shown[0].text);
        EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"index.dat")) << c.name;
        EXPECT_EQ(rig.prompts.shown[0].caption, u"Vorlix") << c.name;
        EXPECT_EQ(rig.file(), sjis(kTwo)) << c.name;
        EXPECT_EQ(rig.window->IndexList->count(), 2) << c.name;
        EXPECT_TRUE(rig.entering()) << c.name;
        EXPECT_EQ(rig.window->NewIndex->text(), c.keyword) << c.name;
    }
}

TEST(FavoritesEditor, ASaveIntoAReadOnlyFolderKeepsTheOldFileAndTheWindow) {
    IndexRig rig;
    rig.file(kTwo);
    rig.open();
    click(rig.window->AddButton);
    type(rig.window->NewChannel, u"天気"_s);
    type(rig.window->NewIndex, u"天気予報"_s);
    {
        UnwritableFolder readOnly(rig.dir.path());
        click(rig.window->SaveButton);
    }
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_TRUE(rig.prompts.shown[0].text.startsWith(u"index.dat に保存できませんでした。"));
    EXPECT_EQ(rig.file(), sjis(kTwo));
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files), QStringList{u"index.dat"_s});
    EXPECT_EQ(rig.window->IndexList->count(), 2);
    EXPECT_TRUE(rig.entering());
    EXPECT_EQ(rig.window->NewIndex->text(), u"天気予報");

    // Deleting fails the same way and keeps the row.
    click(rig.window->CancelButton);
    clickRow(rig.window->IndexList, 1);
    {
        UnwritableFolder readOnly(rig.dir.path());
        click(rig.window->DeleteButton);
    }
    EXPECT_EQ(rig.prompts.shown.size(), 2u);
    EXPECT_EQ(rig.window->IndexList->count(), 2);
    EXPECT_EQ(rig.file(), sjis(kTwo));
}

} // namespace
