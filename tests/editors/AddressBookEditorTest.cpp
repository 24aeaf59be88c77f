#include "PairEditorRigs.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace editortest;
using Entries = QList<AddressBook::Entry>;

// What the address book editor does of its own; what it shares with the favourites editor is in
// PairListEditorTest.
namespace {

const QString kOne = pairFile(AddressRig::sample());

TEST(AddressBookEditor, OpensWithTheRowsPaddedByCharacters) {
    AddressRig rig;
    rig.file(kOne);
    rig.open();
    EXPECT_EQ(rig.window->windowTitle(), u"アドレス帳");
    EXPECT_EQ(rows(rig.window->AddressList),
              QStringList{u"太郎"_s + QString(19, u' ') + u"taro@example.jp"_s + QString(25, u' ')});
    EXPECT_TRUE(rig.browsing());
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

// An added entry is found by its alias at once.
TEST(AddressBookEditor, AnAddedAliasIsLookedUp) {
    AddressRig rig;
    rig.file(kOne);
    rig.open();
    rig.add(u"12"_s, u"hanako@mail.jp1"_s);
    EXPECT_EQ(rig.book.LookupAddress(u"12"_s), u"hanako@mail.jp1");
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

} // namespace
