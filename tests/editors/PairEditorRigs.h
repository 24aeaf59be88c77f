#pragma once

#include "EditorTestKit.h"
#include "PromptRecorder.h"
#include "channels/ChannelTree.h"
#include "channels/Favorites.h"
#include "editors/frmAddress.h"
#include "editors/frmIndex.h"
#include "mail/AddressBook.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <utility>

// The two pair editors over their files, each in a folder of its own, driven through one face:
// the list, the first and the second box, and the pairs the program holds.
namespace editortest {

using namespace Qt::StringLiterals;
using Pair = std::pair<QString, QString>;
using Pairs = QList<Pair>;

// A file of the pair editors: the bare count, then each pair as two quoted lines.
inline QString pairFile(const Pairs& pairs) {
    QString text = QString::number(pairs.size()) + QStringLiteral("\r\n");
    for (const Pair& p : pairs)
        text += u'"' + p.first + QStringLiteral("\"\r\n\"") + p.second + QStringLiteral("\"\r\n");
    return text;
}

// The common face of the two rigs; Rig is the derived one.
template <typename Rig, typename Window>
struct PairRig {
    QTemporaryDir dir;
    PromptRecorder prompts;
    Window* window = nullptr;

    ~PairRig() { delete window; }

    void file(const QString& text) { writeBytes(self().path(), sjis(text)); }
    QByteArray file() const { return readBytes(self().path()); }

    void open() {
        self().prepare();
        self().create();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    bool browsing() const { return showsBrowsingButtons(*window); }
    bool entering() const {
        return showsEnteringButtons(*window) && self().firstBox()->isEnabled() && self().secondBox()->isEnabled();
    }
    void add(const QString& first, const QString& second) {
        click(window->AddButton);
        type(self().firstBox(), first);
        type(self().secondBox(), second);
        click(window->SaveButton);
    }

private:
    Rig& self() { return static_cast<Rig&>(*this); }
    const Rig& self() const { return static_cast<const Rig&>(*this); }
};

// The favourites editor over index.dat, beside a channel tree.
struct IndexRig : PairRig<IndexRig, frmIndex> {
    static constexpr char16_t fileName[] = u"index.dat";
    FavoritesTable favorites;
    QTreeWidget tree;

    // Two favourites, and one to add with its row: padded to 21 and 40 characters.
    static Pairs sample() { return {{u"天気予報"_s, u"天気"_s}, {u"ﾆｭｰｽ"_s, u"速報"_s}}; }
    static Pair added() { return {u"天気"_s, u"天気予報"_s}; }
    static QString addedRow() { return u"天気"_s + QString(19, u' ') + u"天気予報"_s + QString(36, u' '); }

    QString path() const { return dir.filePath(QString::fromUtf16(fileName)); }
    void prepare() { channeltree::BuildChannelTree(tree, favorites, path()); }
    void create() { window = new frmIndex(favorites, tree, path(), prompts); }
    QListWidget* list() const { return window->IndexList; }
    QLineEdit* firstBox() const { return window->NewChannel; }
    QLineEdit* secondBox() const { return window->NewIndex; }
    // The favourites as the program holds them; their count is kept beside them.
    Pairs held() const {
        Pairs all;
        for (const Favorite& f : favorites.Favorites)
            all << Pair{f.name, f.keyword};
        EXPECT_EQ(favorites.FavoriteCount, all.size());
        return all;
    }
};

// The address book editor over address.dat.
struct AddressRig : PairRig<AddressRig, frmAddress> {
    static constexpr char16_t fileName[] = u"address.dat";
    AddressBook book{dir.path()};

    static Pairs sample() { return {{u"太郎"_s, u"taro@example.jp"_s}}; }
    static Pair added() { return {u"12"_s, u"hanako@mail.jp1"_s}; }
    static QString addedRow() { return u"12"_s + QString(19, u' ') + u"hanako@mail.jp1"_s + QString(25, u' '); }

    QString path() const { return book.filePath(); }
    void prepare() {}
    void create() { window = new frmAddress(book, prompts); }
    QListWidget* list() const { return window->AddressList; }
    QLineEdit* firstBox() const { return window->NewAlias; }
    QLineEdit* secondBox() const { return window->NewAddress; }
    Pairs held() const {
        Pairs all;
        for (const AddressBook::Entry& e : book.entries())
            all << Pair{e.alias, e.address};
        return all;
    }
};

} // namespace editortest
