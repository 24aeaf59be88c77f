#include "EditorTestKit.h"
#include "MainWindowRig.h"
#include "displays/DisplayWindows.h"
#include "editors/EditorWindows.h"
#include "editors/frmAddress.h"
#include "editors/frmIndex.h"
#include "editors/frmSetting.h"
#include "editors/frmSign.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace editortest;

namespace {

struct Window final : MainWindowRig {
    Window() {
        receive({u"一"_s});
        writeIndex(u"1\r\n\"天気\"\r\n\"天気予報\"\r\n"_s);
        start();
    }
    EditorWindows& editors() { return window->editors(); }
};

TEST(MainWindowEditors, TheOptionsEntriesOpenOneWindowEach) {
    Window w;
    w.window->mnuOptionEnv->trigger();
    w.window->mnuOptionEditCH->trigger();
    w.window->mnuOptionEditAddress->trigger();
    QPointer<frmSetting> setting = w.editors().settingsDialog();
    QPointer<frmIndex> index = w.editors().favoritesEditor();
    QPointer<frmAddress> address = w.editors().addressBookEditor();
    ASSERT_TRUE(setting && index && address);
    for (QWidget* editor : std::initializer_list<QWidget*>{setting, index, address})
        EXPECT_TRUE(editor->isVisible()) << qPrintable(editor->objectName());
    // The favourites editor read index.dat of the working folder.
    EXPECT_EQ(index->IndexList->count(), 1);

    // Asking again brings the open window forward instead of opening another.
    w.window->mnuOptionEditCH->trigger();
    EXPECT_EQ(w.editors().favoritesEditor(), index.data());
    EXPECT_EQ(w.window->findChildren<frmIndex*>().size(), 1);

    // 編集 of the dialog opens the signature editor, which stays when the dialog closes.
    click(setting->Command3);
    QPointer<frmSign> sign = w.editors().signatureEditor();
    ASSERT_TRUE(sign);
    click(setting->Command1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return setting.isNull(); }));
    EXPECT_TRUE(sign->isVisible());

    // Escape closes a window as its close box does; the next opening reads the file again.
    QTest::keyClick(address, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return address.isNull(); }));
    w.window->mnuOptionEditAddress->trigger();
    address = w.editors().addressBookEditor();
    ASSERT_TRUE(address);

    // The program's end closes every editor.
    w.window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.isNull() && address.isNull() && sign.isNull(); }));
}

TEST(MainWindowEditors, TheSettingsDialogClosesTheOpenDisplayWindow) {
    Window w;
    w.window->mnuViewSmallBoad->trigger();
    ASSERT_NE(w.window->displayWindows().current(), nullptr);
    w.window->mnuOptionEnv->trigger();
    EXPECT_EQ(w.window->displayWindows().current(), nullptr);
    click(w.editors().settingsDialog()->Command2);
    EXPECT_EQ(w.window->displayWindows().current(), nullptr); // not opened again
}

// 閉じる of the favourites editor builds the main window's tree again from what was saved.
TEST(MainWindowEditors, ClosingTheFavouritesEditorRebuildsTheTree) {
    Window w;
    w.window->mnuOptionEditCH->trigger();
    frmIndex* index = w.editors().favoritesEditor();
    click(index->AddButton);
    type(index->NewChannel, u"ﾆｭｰｽ"_s);
    type(index->NewIndex, u"速報"_s);
    click(index->SaveButton);
    EXPECT_EQ(w.node(u"速報"_s), nullptr); // the tree changes only when the editor closes
    click(index->QuitButton);
    QTreeWidgetItem* node = w.node(u"速報"_s);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), u"ﾆｭｰｽ");
    EXPECT_EQ(w.channels.favorites.FavoriteCount, 2);
}

} // namespace
