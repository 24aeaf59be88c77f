/*
 * Runs one set of tests over two rigs, so that both editors are held to the same behaviour. A test
 * writes the data file into the rig's temporary folder, opens the window, clicks and types, and
 * then compares the places that have to agree: the file's bytes, the list, the boxes and the pairs
 * held in memory. The file has to be written before open(), since the editor starts from what it
 * finds there. Refused saves and deletions are checked the other way round: one recorded prompt,
 * and nothing else changed.
 */
#include "PairEditorRigs.h"

#include <QDir>
#include <QPointer>
#include <optional>

using namespace Qt::StringLiterals;
using namespace editortest;

namespace {

// What the favourites editor and the address book editor do alike, over both; what each does of
// its own is tested beside its rig's other tests.
template <typename Rig>
class PairListEditorTest : public testing::Test {};

using Rigs = testing::Types<IndexRig, AddressRig>;
// TypeParam in the tests below is one of these rigs. A type added to Rigs needs the same face:
// fileName, sample(), added(), addedRow(), held() and the list and box accessors.
TYPED_TEST_SUITE(PairListEditorTest, Rigs);

template <typename Rig>
QString nameOf() {
    return QString::fromUtf16(Rig::fileName);
}

TYPED_TEST(PairListEditorTest, OpeningWithoutAFileCreatesItWithTheQuotedZero) {
    TypeParam rig;
    // create() alone, without prepare() or show(), so the file has to come from the window's
    // constructor.
    rig.create();
    EXPECT_EQ(rig.file(), "\"0\"\r\n");
    EXPECT_EQ(rig.list()->count(), 0);
    EXPECT_TRUE(rig.held().isEmpty());
}

TYPED_TEST(PairListEditorTest, AddSavesThePairAtTheEndAndEmptiesTheBoxes) {
    TypeParam rig;
    rig.file(pairFile(TypeParam::sample()));
    rig.open();
    EXPECT_TRUE(rig.browsing());
    EXPECT_TRUE(rig.window->EditMode.isEmpty());
    click(rig.window->AddButton);
    EXPECT_TRUE(rig.entering());
    // NEW tells an added pair from an edited one: the edit test below finds EditMode empty while
    // its boxes are open.
    EXPECT_EQ(rig.window->EditMode, u"NEW");
    type(rig.firstBox(), TypeParam::added().first);
    type(rig.secondBox(), TypeParam::added().second);
    click(rig.window->SaveButton);

    const Pairs after = TypeParam::sample() << TypeParam::added();
    // The count line has to follow the rows: the favourites go from 2 to 3, the addresses from 1
    // to 2.
    EXPECT_EQ(rig.file(), sjis(pairFile(after)));
    // A saved row is padded by characters.
    EXPECT_EQ(rows(rig.list()).last(), TypeParam::addedRow());
    EXPECT_EQ(rig.list()->count(), after.size());
    EXPECT_TRUE(rig.firstBox()->text().isEmpty());
    EXPECT_TRUE(rig.secondBox()->text().isEmpty());
    EXPECT_TRUE(rig.browsing());
    EXPECT_FALSE(rig.firstBox()->isEnabled());
    EXPECT_TRUE(rig.window->EditMode.isEmpty());
    EXPECT_EQ(rig.held(), after);
    EXPECT_TRUE(rig.prompts.shown.empty());
}

TYPED_TEST(PairListEditorTest, EditAndDeleteWithNoRowSelectedDoNothing) {
    TypeParam rig;
    rig.file(pairFile(TypeParam::sample()));
    rig.open();
    click(rig.window->EditButton);
    EXPECT_TRUE(rig.browsing());
    EXPECT_TRUE(rig.firstBox()->text().isEmpty());
    click(rig.window->DeleteButton);
    EXPECT_EQ(rig.list()->count(), TypeParam::sample().size());
    EXPECT_EQ(rig.file(), sjis(pairFile(TypeParam::sample())));
    EXPECT_EQ(rig.held(), TypeParam::sample());
}

// 追加, ｷｬﾝｾﾙ, then 編集 (by a double-click) and 保存 with a new second text: the row is replaced in
// place. The boxes get the whole first text, however long, and it keeps its blank.
TYPED_TEST(PairListEditorTest, EditReplacesTheSelectedRowWithTheWholePair) {
    struct Case {
        const char* name;
        Pair before;
        QString second; // typed over the second box
        QString row;    // the replaced row
    };
    // The first column takes 21 characters and the second 40. The first case has 10 characters and
    // 11 blanks, then 4 and 36. In the other, 22 letters overrun the column, so a single blank
    // parts them from the second text, which still gets 9 + 31 = 40.
    const Case cases[] = {
        {"first text with a blank", {u"山田 太郎さんの連絡"_s, u"山田"_s}, u"山田太郎"_s,
         u"山田 太郎さんの連絡"_s + QString(11, u' ') + u"山田太郎"_s + QString(36, u' ')},
        {"first text longer than its column", {u"abcdefghijklmnopqrstuv"_s, u"first@x"_s}, u"changed@x"_s,
         u"abcdefghijklmnopqrstuv changed@x"_s + QString(31, u' ')},
    };
    for (const Case& c : cases) {
        TypeParam rig;
        // A second pair that must come through unchanged while row 0 is replaced.
        const Pair other{u"12"_s, u"second@x"_s};
        rig.file(pairFile({c.before, other}));
        rig.open();
        // An add given up first: were NEW left behind in EditMode, the save below could append a
        // third pair instead of replacing row 0.
        click(rig.window->AddButton);
        click(rig.window->CancelButton);
        EXPECT_TRUE(rig.browsing()) << c.name;
        EXPECT_FALSE(rig.firstBox()->isEnabled()) << c.name;

        doubleClickRow(rig.list(), 0);
        ASSERT_TRUE(rig.entering()) << c.name;
        EXPECT_TRUE(rig.window->EditMode.isEmpty()) << c.name;
        EXPECT_EQ(rig.firstBox()->text(), c.before.first) << c.name;
        EXPECT_EQ(rig.secondBox()->text(), c.before.second) << c.name;
        type(rig.secondBox(), c.second);
        click(rig.window->SaveButton);

        const Pairs after{{c.before.first, c.second}, other};
        EXPECT_EQ(rig.file(), sjis(pairFile(after))) << c.name;
        EXPECT_EQ(rig.list()->count(), 2) << c.name;
        EXPECT_EQ(rows(rig.list()).first(), c.row) << c.name;
        EXPECT_EQ(rig.held(), after) << c.name;
    }
}

TYPED_TEST(PairListEditorTest, DeletingTheOnlyRowLeavesABareZero) {
    TypeParam rig;
    // front() cuts the sample to one pair, since the favourites' sample has two.
    rig.file(pairFile({TypeParam::sample().front()}));
    rig.open();
    clickRow(rig.list(), 0);
    click(rig.window->DeleteButton);
    // No quotes here, unlike the zero written when the file is first created.
    EXPECT_EQ(rig.file(), "0\r\n");
    EXPECT_EQ(rig.list()->count(), 0);
    EXPECT_TRUE(rig.held().isEmpty());
    EXPECT_TRUE(rig.browsing());
}

// What cannot reach the file as typed is refused with a message naming it, and a save the folder
// refuses is reported; either way the window stays entering with the boxes as typed, and the file,
// the list and the pairs held stay as they were.
TYPED_TEST(PairListEditorTest, RefusedAndFailedSavesKeepTheFileAndTheTypedText) {
    struct Case {
        const char* name;
        QString second;
        bool pasted;
        bool unwritable;
        QString said;
    };
    const QString failed = nameOf<TypeParam>() + u" に保存できませんでした。"_s;
    // é has no Shift_JIS code and neither has 😀, which takes two UTF-16 units but must be reported
    // as one character. The double quote has a code, but the file encloses its texts in that sign.
    const Case cases[] = {
        {"accented letter", u"café"_s, false, false, u"「é」(U+00E9)"_s},
        {"character beyond U+FFFF", u"晴れ😀"_s, true, false, u"「😀」(U+1F600)"_s},
        {"double quote", u"a\"b"_s, false, false, u"「\"」"_s},
        {"read-only folder", u"jose@example.com"_s, false, true, failed},
    };
    const QByteArray before = sjis(pairFile(TypeParam::sample()));
    for (const Case& c : cases) {
        TypeParam rig;
        rig.file(pairFile(TypeParam::sample()));
        rig.open();
        click(rig.window->AddButton);
        type(rig.firstBox(), u"新"_s);
        if (c.pasted) {
            type(rig.secondBox(), QString());
            paste(rig.secondBox(), c.second);
        } else {
            type(rig.secondBox(), c.second);
        }
        // Guards the input: had the box dropped or altered a character, the checks on the refusal
        // below would prove nothing.
        ASSERT_EQ(rig.secondBox()->text(), c.second) << c.name;
        {
            // The optional stays empty in the other cases. Its block ends right after the click,
            // before the file and the folder are looked at.
            std::optional<UnwritableFolder> readOnly;
            if (c.unwritable)
                readOnly.emplace(rig.dir.path());
            click(rig.window->SaveButton);
        }
        ASSERT_EQ(rig.prompts.shown.size(), 1u) << c.name;
        const QString& text = rig.prompts.shown[0].text;
        EXPECT_TRUE(text.contains(c.said)) << c.name << " " << qPrintable(text);
        EXPECT_TRUE(text.contains(nameOf<TypeParam>())) << c.name;
        if (c.unwritable) {
            EXPECT_TRUE(text.startsWith(failed)) << c.name;
        }
        EXPECT_EQ(rig.prompts.shown[0].caption, u"Vorlix") << c.name;
        EXPECT_EQ(rig.file(), before) << c.name;
        // The data file has to be the sole file left, so a failed save may leave no temporary copy
        // behind.
        EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files), QStringList{nameOf<TypeParam>()}) << c.name;
        EXPECT_EQ(rig.list()->count(), TypeParam::sample().size()) << c.name;
        EXPECT_TRUE(rig.entering()) << c.name;
        EXPECT_EQ(rig.firstBox()->text(), u"新") << c.name;
        EXPECT_EQ(rig.secondBox()->text(), c.second) << c.name;
        EXPECT_EQ(rig.held(), TypeParam::sample()) << c.name;
    }
}

// A deletion the folder refuses is reported and keeps the row.
TYPED_TEST(PairListEditorTest, ADeletionIntoAReadOnlyFolderKeepsTheRow) {
    TypeParam rig;
    rig.file(pairFile(TypeParam::sample()));
    rig.open();
    clickRow(rig.list(), rig.list()->count() - 1);
    {
        UnwritableFolder readOnly(rig.dir.path());
        click(rig.window->DeleteButton);
    }
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_TRUE(rig.prompts.shown[0].text.startsWith(nameOf<TypeParam>() + u" に保存できませんでした。"_s));
    EXPECT_EQ(rig.list()->count(), TypeParam::sample().size());
    EXPECT_EQ(rig.file(), sjis(pairFile(TypeParam::sample())));
    EXPECT_EQ(rig.held(), TypeParam::sample());
}

} // namespace
