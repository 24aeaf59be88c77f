/*
 * Runs the address book against raw file bytes in a temporary folder and compares both the table
 * it builds and the bytes left on disk. The file holds a count line, then two lines for each
 * entry, alias before address, written in CP932 with CRLF line ends. A lookup reads the file
 * itself, so several tests call it without loading first, while entries() shows the table that the
 * last load or save left. Damaged input and failed saves must leave the file's bytes unchanged.
 */
#include "MailTestKit.h"

#include "mail/AddressBook.h"
#include "text/Cp932.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using mailtest::readFile;
using mailtest::writeFile;
using Entries = QList<AddressBook::Entry>;

namespace {

// The folder is declared before the book because members are initialised in that order and the
// book takes its path. It starts empty, so a test that writes no file exercises the missing-file
// case.
struct BookRig {
    QTemporaryDir dir;
    AddressBook book{dir.path()};
    // Writes behind the book's back: the table in memory stays as it was until the book next reads
    // the file.
    void file(const QByteArray& bytes) { writeFile(dir.path(), AddressBook::kFileName, bytes); }
    QByteArray file() const { return readFile(dir.path(), AddressBook::kFileName); }
};

TEST(LoadAddressBook, ReadsBothCountForms) {
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Entries expected{{u"12"_s, u"hanako@example.com"_s}, {u"太郎"_s, u"taro@example.jp"_s}};
    // Only the second entry needs encoding; the first is plain ASCII, whose bytes are the same in
    // CP932.
    const QByteArray entries = "\"12\"\r\n\"hanako@example.com\"\r\n" +
                               cp932::encode(u"\"太郎\"\r\n\"taro@example.jp\"\r\n"_s).bytes;
    for (const Case& c : {Case{"bare count, as the editor saves", "2\r\n" + entries},
                          Case{"quoted count, as a created file has", "\"2\"\r\n" + entries}}) {
        BookRig rig;
        rig.file(c.file);
        rig.book.LoadAddressBook();
        EXPECT_EQ(rig.book.entries(), expected) << c.name;
        // Loading must not rewrite the count into the other form.
        EXPECT_EQ(rig.file(), c.file) << c.name;
    }
}

TEST(LoadAddressBook, CreatesAMissingFileWithTheQuotedZeroCount) {
    BookRig rig;
    // The lookup alone creates the file, and "None" is the answer when no alias matches.
    EXPECT_EQ(rig.book.LookupAddress(u"12"_s), u"None");
    EXPECT_EQ(rig.file(), "\"0\"\r\n");
    EXPECT_EQ(rig.book.AddressCount(), 0);
}

TEST(LoadAddressBook, LeavesTheTableAsItWasWhenTheFileIsEmpty) {
    BookRig rig;
    rig.file("1\r\n\"12\"\r\n\"hanako@example.com\"\r\n");
    rig.book.LoadAddressBook();
    rig.file("");
    // The lookup reads the now empty file, yet still answers from the table loaded before it.
    EXPECT_EQ(rig.book.LookupAddress(u"12"_s), u"hanako@example.com");
    EXPECT_EQ(rig.file(), "");
}

// A damaged file: no crash, the file stays as it is, and the entries that read well are used.
TEST(LoadAddressBook, UsesTheEntriesOfADamagedFileThatReadWell) {
    struct Case {
        const char* name;
        QByteArray file;
        Entries entries;
    };
    const Entries one{{u"12"_s, u"a@b"_s}};
    // An unreadable or too large count (40000 is above 32767) still yields the entry after it,
    // whereas a readable 0 or -1 yields none. A count of 1 stops after the first pair, and with a
    // count of 3 the alias "13" is dropped because no address follows it.
    const Case cases[] = {
        {"count not a number", "abc\r\n\"12\"\r\n\"a@b\"\r\n", one},
        {"count beyond 16 bits", "40000\r\n\"12\"\r\n\"a@b\"\r\n", one},
        {"fewer lines than the count", "3\r\n\"12\"\r\n\"a@b\"\r\n\"13\"\r\n", one},
        {"more lines than the count", "1\r\n\"12\"\r\n\"a@b\"\r\n\"13\"\r\n\"c@d\"\r\n", one},
        {"unmatched quote", "2\r\n\"12\"\r\n\"a@b\"\r\n\"13\"\r\n\"c@d\r\n", one},
        {"unmatched quote in an alias", "2\r\n\"12\"\r\n\"a@b\"\r\n\"13\r\n", one},
        {"zero count before entries", "0\r\n\"12\"\r\n\"a@b\"\r\n", {}},
        {"negative count", "-1\r\n\"12\"\r\n\"a@b\"\r\n", {}},
        {"only a line end", "\r\n", {}},
        {"bare fields and a comma inside quotes",
         "2\r\n12\r\na@b\r\n\"1,3\"\r\n\"c,d@e\"\r\n",
         {{u"12"_s, u"a@b"_s}, {u"1,3"_s, u"c,d@e"_s}}},
        {"no CR before LF", "1\n\"12\"\n\"a@b\"\n", one},
    };
    for (const Case& c : cases) {
        BookRig rig;
        rig.file(c.file);
        rig.book.LoadAddressBook();
        EXPECT_EQ(rig.book.entries(), c.entries) << c.name;
        EXPECT_EQ(rig.file(), c.file) << c.name;
    }
}

TEST(LookupAddress, TakesTheFirstEntryWhoseAliasIsExactlyEqual) {
    struct Case {
        QString alias;
        QString address;
    };
    BookRig rig;
    // Alias 12 stands twice so that order decides, and the last entry has an empty alias, which an
    // empty lookup must match. Case, a trailing blank and full-width digits all count as
    // differences.
    rig.file("4\r\n\"12\"\r\n\"first@x\"\r\n\"12\"\r\n\"second@x\"\r\n\"ab\"\r\n\"ab@x\"\r\n\"\"\r\n\"empty@"
             "x\"\r\n");
    for (const Case& c : {Case{u"12"_s, u"first@x"_s}, Case{u"ab"_s, u"ab@x"_s}, Case{u"AB"_s, u"None"_s},
                          Case{u"12 "_s, u"None"_s}, Case{u"１２"_s, u"None"_s}, Case{u""_s, u"empty@x"_s},
                          Case{u"13"_s, u"None"_s}})
        EXPECT_EQ(rig.book.LookupAddress(c.alias), c.address) << qPrintable(c.alias);
}

TEST(LookupAddress, ReadsTheFileAtEveryLookup) {
    BookRig rig;
    rig.file("1\r\n\"12\"\r\n\"old@x\"\r\n");
    EXPECT_EQ(rig.book.LookupAddress(u"12"_s), u"old@x");
    // No load comes between the two lookups, so an answer kept from the first would still be
    // old@x.
    rig.file("1\r\n\"12\"\r\n\"new@x\"\r\n");
    EXPECT_EQ(rig.book.LookupAddress(u"12"_s), u"new@x");
}

// The editor passes the entries as typed; each is written whole, with the blanks around it removed.
TEST(SaveAddressBook, WritesEachEntryWholeWithoutTheBlanksAroundIt) {
    struct Case {
        const char* name;
        AddressBook::Entry typed;
        AddressBook::Entry stored;
    };
    const QString longAddress = u"a-very-long-mailbox-name@an-example-domain.example.com"_s; // 54 characters
    // Quotes and line ends delimit fields in the file, so they are dropped from the values: 1"2 is
    // stored as 12. Blanks inside an alias stay, and long values are not cut.
    const Case cases[] = {
        {"plain", {u"12"_s, u"hanako@example.com"_s}, {u"12"_s, u"hanako@example.com"_s}},
        {"blanks around the values", {u"  12 "_s, u"  a@b  "_s}, {u"12"_s, u"a@b"_s}},
        {"alias of 21 characters", {u"abcdefghijklmnopqrstu"_s, u"a@b"_s}, {u"abcdefghijklmnopqrstu"_s, u"a@b"_s}},
        {"address longer than 40", {u"12"_s, longAddress}, {u"12"_s, longAddress}},
        {"blank inside the alias", {u"山田 花子"_s, u"a@b"_s}, {u"山田 花子"_s, u"a@b"_s}},
        {"quotes are left out", {u"1\"2"_s, u"\"a@b\""_s}, {u"12"_s, u"a@b"_s}},
        {"line ends are left out", {u"1\r\n2"_s, u"a@b\n"_s}, {u"12"_s, u"a@b"_s}},
    };
    for (const Case& c : cases) {
        BookRig rig;
        ASSERT_TRUE(rig.book.SaveAddressBook({c.typed}).ok) << c.name;
        // No load follows the save, so the save itself must have updated the table with the
        // cleaned values.
        EXPECT_EQ(rig.book.entries(), Entries{c.stored}) << c.name;
        EXPECT_EQ(rig.file(), "1\r\n" + cp932::encode(QString(u'"' + c.stored.alias + u"\"\r\n\"" +
                                                              c.stored.address + u"\"\r\n"))
                                            .bytes)
            << c.name;
    }
}

TEST(SaveAddressBook, WritesTheBareCountAndEveryEntryInListOrder) {
    BookRig rig;
    rig.file("1\r\n\"old\"\r\n\"old@x\"\r\n");
    // Alias 2 is passed before 1 to show that the list is not sorted, and the old entry must
    // vanish, since a save replaces the whole file.
    ASSERT_TRUE(rig.book.SaveAddressBook({{u"2"_s, u"b@x"_s}, {u"1"_s, u"a@x"_s}}).ok);
    EXPECT_EQ(rig.file(), "2\r\n\"2\"\r\n\"b@x\"\r\n\"1\"\r\n\"a@x\"\r\n");
    // A second book on the same folder shares no memory with the first, so its entries can come
    // only from the file.
    AddressBook reread(rig.dir.path());
    reread.LoadAddressBook();
    EXPECT_EQ(reread.entries(), (Entries{{u"2"_s, u"b@x"_s}, {u"1"_s, u"a@x"_s}}));

    ASSERT_TRUE(rig.book.SaveAddressBook({}).ok);
    // An emptied book gets a bare zero, unlike the quoted one in a newly created file.
    EXPECT_EQ(rig.file(), "0\r\n");
    EXPECT_EQ(rig.book.LookupAddress(u"2"_s), u"None");
}

// A refused or failed save leaves the old file whole and the table as it was.
TEST(SaveAddressBook, KeepsFileAndTableWhenTheSaveFails) {
    BookRig rig;
    const QByteArray old = "1\r\n\"12\"\r\n\"a@x\"\r\n";
    rig.file(old);
    rig.book.LoadAddressBook();
    // CP932 has no é, so the save is refused and flagged as unencodable instead of storing a
    // substitute character.
    const atomicsaver::SaveResult refused = rig.book.SaveAddressBook({{u"12"_s, u"caf\u00e9@x"_s}});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.hasUnencodable);
    EXPECT_EQ(rig.file(), old);
    EXPECT_EQ(rig.book.entries(), (Entries{{u"12"_s, u"a@x"_s}}));

    // Here the text encodes well and the missing folder makes the save fail; the save must not
    // create that folder.
    AddressBook nowhere(QDir(rig.dir.path()).filePath(u"no-such-folder"_s));
    EXPECT_FALSE(nowhere.SaveAddressBook({{u"1"_s, u"a@x"_s}}).ok);
    EXPECT_FALSE(QFileInfo::exists(QDir(rig.dir.path()).filePath(u"no-such-folder"_s)));
}

} // namespace
