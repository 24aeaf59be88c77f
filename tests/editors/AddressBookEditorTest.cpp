#include "EditorTestKit.h"
#include "PromptRecorder.h"
#include "editors/frmAddress.h"
#include "mail/AddressBook.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace editortest;
using Entries = QList<AddressBook::Entry>;

namespace {

// The address book editor over address.dat in a folder of its own.
struct AddressRig {
    QTemporaryDir dir;
    AddressBook book{dir.path()};
    PromptRecorder prompts;
    frmAddress* window = nullptr;

    void file(const QString& text) { writeBytes(book.filePath(), sjis(text)); }
    QByteArray file() const { return readBytes(book.filePath()); }

    void open() {
        window = new frmAddress(book, prompts);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ~AddressRig() { delete window; }

    bool browsing() const { return showsBrowsingButtons(*window); }
    void add(const QString& alias, const QString& address) {
        click(window->AddButton);
        type(window->NewAlias, alias);
        type(window->NewAddress, address);
        click(window->SaveButton);
    }
};

const QString kOne = u"1\r\n\"太郎\"\r\n\"taro@example.jp\"\r\n"_s;

TEST(AddressBookEditor, OpensWithTheRowsPaddedByCharacters) {
    AddressRig rig;
    rig.file(kOne);
    rig.open();
    EXPECT_EQ(rig.window->windowTitle(), u"アドレス帳");
    EXPECT_EQ(rows(rig.window->AddressList),
              QStringList{u"太郎"_s + QString(19, u' ') + u"taro@example.jp"_s + QString(25, u' ')});
    EXPECT_TRUE(rig.browsing());
}

TEST(AddressBookEditor, OpeningWithoutAFileCreatesItWithTheQuotedZero) {
    AddressRig rig;
    rig.open();
    EXPECT_EQ(rig.file(), "\"0\"\r\n");
    EXPECT_EQ(rig.window->AddressList->count(), 0);
}

// 追加 12 with an address of 15 characters: a row of 61 characters, the pair at the end of the file
// and the bare count; the boxes are emptied.
TEST(AddressBookEditor, AddSavesTheEntryAtTheEnd) {
    AddressRig rig;
    rig.file(kOne);
    rig.open();
    rig.add(u"12"_s, u"hanako@mail.jp1"_s);
    EXPECT_EQ(rig.file(),
              sjis(u"2\r\n\"太郎\"\r\n\"taro@example.jp\"\r\n\"12\"\r\n\"hanako@mail.jp1\"\r\n"_s));
    const QString row = rows(rig.window->AddressList).last();
    EXPECT_EQ(row.size(), 61);
    EXPECT_EQ(row, QString(u"12"_s + QString(19, u' ') + u"hanako@mail.jp1"_s + QString(25, u' ')));
    EXPECT_TRUE(rig.window->NewAlias->text().isEmpty());
    EXPECT_TRUE(rig.window->NewAddress->text().isEmpty());
    EXPECT_TRUE(rig.browsing());
    EXPECT_FALSE(rig.window->NewAlias->isEnabled());
    EXPECT_EQ(rig.book.LookupAddress(u"12"_s), u"hanako@mail.jp1");
}

// Longer than the columns, blanks inside, duplicates: stored as entered, trimmed at the ends.
TEST(AddressBookEditor, KeepsEveryEntryAsEntered) {
    struct Case {
        const char* name;
        QString alias;
        QString address;
        QByteArray stored; // the two lines in the file
    };
    const QString longAddress = u"a-very-long-mailbox-name@an-example-domain.example.com"_s;
    const Case cases[] = {
        {"alias of 21 characters", u"abcdefghijklmnopqrstu"_s, u"a@b"_s,
         "\"abcdefghijklmnopqrstu\"\r\n\"a@b\"\r\n"},
        {"alias of 25 characters", u"abcdefghijklmnopqrstuvwxy"_s, u"a@b"_s,
         "\"abcdefghijklmnopqrstuvwxy\"\r\n\"a@b\"\r\n"},
        {"address of 54 characters", u"12"_s, longAddress,
         "\"12\"\r\n\"" + longAddress.toLatin1() + "\"\r\n"},
        {"blanks around and inside", u" 山田 花子 "_s, u" h@x "_s, sjis(u"\"山田 花子\"\r\n\"h@x\"\r\n"_s)},
        {"empty alias and address", QString(), QString(), "\"\"\r\n\"\"\r\n"},
        {"alias already in the book", u"太郎"_s, u"other@x"_s, sjis(u"\"太郎\"\r\n\"other@x\"\r\n"_s)},
    };
    for (const Case& c : cases) {
        AddressRig rig;
        rig.file(kOne);
        rig.open();
        rig.add(c.alias, c.address);
        EXPECT_EQ(rig.file(), "2\r\n" + sjis(u"\"太郎\"\r\n\"taro@example.jp\"\r\n"_s) + c.stored) << c.name;
        EXPECT_TRUE(rig.prompts.shown.empty()) << c.name;
        // The alias stays apart from the address on screen, however long it is.
        const QString row = rows(rig.window->AddressList).last();
        EXPECT_TRUE(row.startsWith(c.alias)) << c.name;
        EXPECT_EQ(row.mid(c.alias.size()).trimmed().left(c.address.trimmed().size()), c.address.trimmed())
            << c.name;
        EXPECT_EQ(row.at(c.alias.size()), u' ') << c.name;
    }
}

// 追加, ｷｬﾝｾﾙ, then 編集 (by a double-click) and 保存: the row is replaced in place; the boxes get
// the alias and the address whole.
TEST(AddressBookEditor, EditReplacesTheSelectedEntry) {
    AddressRig rig;
    rig.file(u"2\r\n\"abcdefghijklmnopqrstuv\"\r\n\"first@x\"\r\n\"12\"\r\n\"second@x\"\r\n"_s);
    rig.open();
    click(rig.window->AddButton);
    click(rig.window->CancelButton);
    EXPECT_TRUE(rig.browsing());
    doubleClickRow(rig.window->AddressList, 0);
    ASSERT_TRUE(rig.window->SaveButton->isVisible());
    EXPECT_EQ(rig.window->NewAlias->text(), u"abcdefghijklmnopqrstuv");
    EXPECT_EQ(rig.window->NewAddress->text(), u"first@x");
    type(rig.window->NewAddress, u"changed@x"_s);
    click(rig.window->SaveButton);
    EXPECT_EQ(rig.file(), "2\r\n\"abcdefghijklmnopqrstuv\"\r\n\"changed@x\"\r\n\"12\"\r\n\"second@x\"\r\n");
    EXPECT_EQ(rig.window->AddressList->count(), 2);
    EXPECT_EQ(rig.book.entries().front(), (AddressBook::Entry{u"abcdefghijklmnopqrstuv"_s, u"changed@x"_s}));
}

TEST(AddressBookEditor, DeleteRemovesTheSelectedEntryAndNothingWithoutASelection) {
    AddressRig rig;
    rig.file(kOne);
    rig.open();
    click(rig.window->DeleteButton);
    EXPECT_EQ(rig.file(), sjis(kOne));
    clickRow(rig.window->AddressList, 0);
    click(rig.window->DeleteButton);
    EXPECT_EQ(rig.file(), "0\r\n");
    EXPECT_EQ(rig.window->AddressList->count(), 0);
}

// 閉じる reads the file again: the table is what the file holds, even when it changed meanwhile.
TEST(AddressBookEditor, CloseReadsTheBookAgain) {
    AddressRig rig;
    rig.file(kOne);
    rig.open();
    rig.file(u"1\r\n\"12\"\r\n\"elsewhere@x\"\r\n"_s);
    QPointer<frmAddress> window = rig.window;
    click(rig.window->QuitButton);
    EXPECT_EQ(rig.book.entries(), (Entries{{u"12"_s, u"elsewhere@x"_s}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    rig.window = nullptr;
}

TEST(AddressBookEditor, RefusedAndFailedSavesKeepTheFileAndTheTypedText) {
    struct Case {
        const char* name;
        QString address;
        bool unwritable;
        QString said;
    };
    for (const Case& c :
         {Case{"character outside Shift_JIS", u"josé@example.com"_s, false, u"「é」(U+00E9)"_s},
          Case{"read-only folder", u"jose@example.com"_s, true, u"address.dat に保存できませんでした。"_s}}) {
        AddressRig rig;
        rig.file(kOne);
        rig.open();
        click(rig.window->AddButton);
        type(rig.window->NewAlias, u"12"_s);
        type(rig.window->NewAddress, c.address);
        {
            std::optional<UnwritableFolder> readOnly;
            if (c.unwritable)
                readOnly.emplace(rig.dir.path());
            click(rig.window->SaveButton);
        }
        ASSERT_EQ(rig.prompts.shown.size(), 1u) << c.name;
        EXPECT_TRUE(rig.prompts.shown[0].text.contains(c.said))
            << c.name << qPrintable(rig.prompts.shown[0].text);
        EXPECT_EQ(rig.file(), sjis(kOne)) << c.name;
        EXPECT_EQ(rig.window->AddressList->count(), 1) << c.name;
        EXPECT_TRUE(rig.window->SaveButton->isVisible()) << c.name;
        EXPECT_EQ(rig.window->NewAlias->text(), u"12") << c.name;
        EXPECT_EQ(rig.window->NewAddress->text(), c.address) << c.name;
        EXPECT_EQ(rig.book.entries(), (Entries{{u"太郎"_s, u"taro@example.jp"_s}})) << c.name;
    }
}

} // namespace
