/*
 * Drives two dialogs through their widgets, one over a Settings object in memory and one over a
 * text file. The settings tests set values before open(), work the boxes, and compare a snapshot
 * of eleven members, so a change to an unrelated one fails too. The signature tests compare the
 * file's bytes. Both windows are gone once they close, so the rigs hold them by QPointer and
 * closed() waits for it to turn null. A refused OK shows as one recorded prompt with the window
 * still there.
 */
#include "EditorTestKit.h"
#include "PromptRecorder.h"
#include "editors/UpDown.h"
#include "editors/frmSetting.h"
#include "editors/frmSign.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace editortest;

namespace {

// The in-memory settings the dialog edits, as a comparable record.
struct Values {
    // The order matters: valuesOf() and the expected records below fill these members by position.
    // Seven of them share one type, so two swapped numbers would still compile. {50, 10, 1, 0, 50,
    // 1, 2, ...} means Velocity 50, MsgNum 10, Check 1, Alarm 0, Medium_Interval 50, Signature 1,
    // TimeLag 2.
    qint16 Velocity, MsgNum, Check, Alarm, Medium_Interval, Signature, TimeLag;
    QString Server, MailAddress, SepalateType, MapType;
    bool operator==(const Values&) const = default;
};

// Copies the members, so a record taken before open() keeps the old values to compare with.
Values valuesOf(const Settings& s) {
    return {s.Velocity, s.MsgNum, s.Check,       s.Alarm,        s.Medium_Interval, s.Signature,
            s.TimeLag,  s.Server, s.MailAddress, s.SepalateType, s.MapType};
}

// GoogleTest finds this by its name and parameter type and calls it when a comparison fails;
// without it the record would be printed as raw bytes.
void PrintTo(const Values& v, std::ostream* os) {
    *os << v.Velocity << "," << v.MsgNum << "," << v.Check << "," << v.Alarm << "," << v.Medium_Interval
        << "," << v.Signature << "," << v.TimeLag << "," << v.Server.toStdString() << ","
        << v.MailAddress.toStdString() << "," << v.SepalateType.toStdString() << ","
        << v.MapType.toStdString();
}

// The members depend on one another in this order: store lies in dir, and settings is built on
// store. The destructor deletes the window first, while the settings and prompts it was given
// still exist.
struct SettingRig {
    QTemporaryDir dir;
    // An INI file in the temporary folder, so that a test starts from the defaults and leaves the
    // user's own settings alone.
    QSettings store{dir.filePath(u"Vorlix.conf"_s), QSettings::IniFormat};
    Settings settings{store};
    PromptRecorder prompts;
    int displaysClosed = 0;
    int signatureOpened = 0;
    QPointer<frmSetting> window;

    void open() {
        // The first two callbacks count their calls in place of closing display windows or opening
        // a signature editor. They capture the rig, which therefore has to outlive the window.
        window =
            new frmSetting(settings, prompts, {[this] { ++displaysClosed; }, [this] { ++signatureOpened; }, {}, {}});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ~SettingRig() { delete window; }
    bool closed() {
        // The window may be deleted only when events are next processed, so this runs the event
        // loop until the pointer is null, or returns false on timeout.
        return QTest::qWaitFor([&] { return window.isNull(); });
    }
};

TEST(SettingsDialog, OpeningClosesTheDisplayWindowsAndShowsTheValues) {
    SettingRig rig;
    rig.settings.Server = u"smtp.example.jp"_s;
    rig.settings.MailAddress = u"me@example.jp"_s;
    rig.settings.Medium_Interval = 35;
    rig.settings.Signature = 0;
    rig.open();
    EXPECT_EQ(rig.displaysClosed, 1);
    frmSetting& w = *rig.window;
    EXPECT_EQ(w.windowTitle(), u"環境設定");
    // Text1, Text2 and the tick of Check1 show defaults, since the rig set none of the members
    // behind them.
    EXPECT_EQ(w.Text1->text(), u"10");
    EXPECT_EQ(w.Text2->text(), u"1");
    EXPECT_TRUE(w.Check1->isChecked());
    EXPECT_FALSE(w.Check2->isChecked());
    EXPECT_EQ(w.Text3->text(), u"smtp.example.jp");
    EXPECT_EQ(w.Text5->text(), u"me@example.jp");
    EXPECT_EQ(w.HScroll1->value(), 35);
    EXPECT_EQ(std::tuple(w.HScroll1->minimum(), w.HScroll1->maximum(), w.HScroll1->pageStep(),
                         w.HScroll1->singleStep()),
              std::tuple(0, 100, 20, 5));
    EXPECT_EQ(w.Combo1->currentText(), u"使用しない");
    // ASSERT, not EXPECT, because the items up to index 8 are read next.
    ASSERT_EQ(w.Combo1->count(), 9);
    EXPECT_EQ(w.Combo1->itemText(1), u"ProAtlas97東海版");
    EXPECT_EQ(w.Combo1->itemText(8), u"ProAtlas98広域版");
    // The window itself is shown by now, so false here means that the frame and the list are
    // hidden within it.
    EXPECT_FALSE(w.Frame4->isVisible());
    EXPECT_FALSE(w.Combo1->isVisible());
}

// Alarm 2 (or any value but 1) shows unticked and comes back as 0; OK with no change still sets
// Velocity, SepalateType and TimeLag.
TEST(SettingsDialog, OkWithNoChangeWritesTheFixedValuesAndTheBoxesAsShown) {
    SettingRig rig;
    rig.settings.Alarm = 2;
    rig.settings.Signature = 1;
    // 7, 9 and "other" differ from what OK writes, so the record below shows that they were
    // overwritten: Velocity becomes 50, TimeLag 2 and SepalateType "none". MapType is kept.
    rig.settings.Velocity = 7;
    rig.settings.SepalateType = u"other"_s;
    rig.settings.TimeLag = 9;
    rig.settings.MapType = u"ProAtlas98近畿版"_s;
    rig.open();
    EXPECT_FALSE(rig.window->Check1->isChecked());
    click(rig.window->Command1);
    EXPECT_TRUE(rig.closed());
    EXPECT_EQ(valuesOf(rig.settings),
              (Values{50, 10, 1, 0, 50, 1, 2, QString(), QString(), u"none"_s, u"ProAtlas98近畿版"_s}));
    EXPECT_TRUE(rig.prompts.shown.empty());
}

TEST(SettingsDialog, OkCopiesWhatTheUserChanged) {
    SettingRig rig;
    rig.open();
    frmSetting& w = *rig.window;
    type(w.Text1, u"２５"_s); // full-width digits, as a Japanese input method types them
    // Check starts at 1, so two steps up make the 3 expected below.
    click(w.UpDown2->upButton);
    click(w.UpDown2->upButton);
    // Both boxes start ticked, so one click each turns Alarm and Signature to 0.
    click(w.Check1);
    click(w.Check2);
    type(w.Text3, u"mail.example.jp"_s);
    type(w.Text5, u"山田@example.jp"_s);
    // One page step of 20 takes the bar from 50 to 70.
    w.HScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    w.Combo1->setCurrentIndex(3); // the hidden map list copies its text at once
    // Checked before OK is clicked, as this setting does not wait for it.
    EXPECT_EQ(rig.settings.MapType, u"ProAtlas97首都圏版");
    click(w.Command1);
    EXPECT_TRUE(rig.closed());
    EXPECT_EQ(valuesOf(rig.settings), (Values{50, 25, 3, 0, 70, 0, 2, u"mail.example.jp"_s,
                                              u"山田@example.jp"_s, u"none"_s, u"ProAtlas97首都圏版"_s}));
}

TEST(SettingsDialog, CancelCopiesNothing) {
    SettingRig rig;
    // 7 and 9 are not the 50 and 2 that OK would write, so a Cancel that ran the same copying
    // would show up even in members that have no box.
    rig.settings.Velocity = 7;
    rig.settings.TimeLag = 9;
    const Values before = valuesOf(rig.settings);
    rig.open();
    type(rig.window->Text1, u"30"_s);
    type(rig.window->Text3, u"changed"_s);
    click(rig.window->Check1);
    click(rig.window->Command2);
    EXPECT_TRUE(rig.closed());
    EXPECT_EQ(valuesOf(rig.settings), before);
    EXPECT_EQ(rig.displaysClosed, 1); // the display windows stay closed
}

// A box that does not hold a whole number within its spinner's bounds refuses OK: a message, the
// dialog open, nothing copied.
TEST(SettingsDialog, OkRefusesNumbersOutsideTheSpinnersBounds) {
    struct Case {
        QString msgNum;
        QString check;
        QString said;
    };
    const QString countRule = u"表示ﾒｯｾｰｼﾞ数には 0 から 400 までの整数を入れてください。"_s;
    const QString checkRule = u"新着ﾁｪｯｸ時間には 1 から 10 までの整数を入れてください。"_s;
    // A case has one wrong box, so one message is due. 401 and 11 lie just above the upper bounds,
    // -1 and 0 just below the lower ones; 99999 would not fit the qint16 of MsgNum either. An
    // empty box counts as no number, and 5分 fails for the text after its digit.
    const Case cases[] = {
        {u"abc"_s, u"1"_s, countRule}, {u"1.5"_s, u"1"_s, countRule}, {QString(), u"1"_s, countRule},
        {u"401"_s, u"1"_s, countRule}, {u"-1"_s, u"1"_s, countRule},  {u"99999"_s, u"1"_s, countRule},
        {u"10"_s, u"0"_s, checkRule},  {u"10"_s, u"11"_s, checkRule}, {u"10"_s, u"5分"_s, checkRule},
        // figures that are no digits, though their compatibility forms are
        {u"①"_s, u"1"_s, countRule},  {u"10"_s, u"²"_s, checkRule},
    };
    for (const Case& c : cases) {
        SettingRig rig;
        // Alarm starts at 1 so that the click on Check1 below would turn it to 0. In the cases
        // with a wrong second box, MsgNum is typed as its default 10, and the unticked box is what
        // would betray a partial copy.
        rig.settings.Alarm = 1;
        const Values before = valuesOf(rig.settings);
        rig.open();
        type(rig.window->Text1, c.msgNum);
        type(rig.window->Text2, c.check);
        click(rig.window->Check1);
        click(rig.window->Command1);
        // ASSERT, since the first prompt is read next.
        ASSERT_EQ(rig.prompts.shown.size(), 1u) << qPrintable(c.msgNum) << "/" << qPrintable(c.check);
        EXPECT_EQ(rig.prompts.shown[0].text, c.said);
        EXPECT_EQ(rig.prompts.shown[0].caption, u"Vorlix");
        EXPECT_FALSE(rig.window.isNull());
        EXPECT_TRUE(rig.window->isVisible());
        EXPECT_EQ(valuesOf(rig.settings), before) << qPrintable(c.msgNum) << "/" << qPrintable(c.check);
    }
}

TEST(SettingsDialog, OkRefusesAServerOrAddressThatShiftJisCannotHold) {
    SettingRig rig;
    const Values before = valuesOf(rig.settings);
    rig.open();
    type(rig.window->Text5, u"josé@example.com"_s);
    click(rig.window->Command1);
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    // The message has to name both the character, with its code, and the box it stands in.
    EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"「é」(U+00E9)"));
    EXPECT_TRUE(rig.prompts.shown[0].text.contains(u"ﾒｰﾙｱﾄﾞﾚｽ"));
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_EQ(valuesOf(rig.settings), before);
}

TEST(SettingsDialog, TheSpinnersStepByOneWithinTheirBounds) {
    struct Case {
        const char* name;
        QString start;
        bool up;
        bool count; // UpDown1 and Text1, else UpDown2 and Text2
        QString after;
    };
    // At a bound a step leaves the number alone. Beyond it, 500 steps down to 399, not to 499 or
    // 400. Text that is no number steps up to 1.
    const Case cases[] = {
        {"count up", u"10"_s, true, true, u"11"_s},
        {"count at its top", u"400"_s, true, true, u"400"_s},
        {"count at 0", u"0"_s, false, true, u"0"_s},
        {"count beyond its top", u"500"_s, false, true, u"399"_s},
        {"check down", u"5"_s, false, false, u"4"_s},
        {"check at 1", u"1"_s, false, false, u"1"_s},
        {"check at 10", u"10"_s, true, false, u"10"_s},
        {"no number", u"x"_s, true, false, u"1"_s},
    };
    for (const Case& c : cases) {
        SettingRig rig;
        rig.open();
        // One flag picks both the box and its spinner, so the two cannot be mismatched.
        QLineEdit* box = c.count ? rig.window->Text1 : rig.window->Text2;
        UpDown* spinner = c.count ? rig.window->UpDown1 : rig.window->UpDown2;
        type(box, c.start);
        click(c.up ? spinner->upButton : spinner->downButton);
        EXPECT_EQ(box->text(), c.after) << c.name;
    }
}

TEST(SettingsDialog, EditOpensTheSignatureEditor) {
    SettingRig rig;
    rig.open();
    click(rig.window->Command3);
    EXPECT_EQ(rig.signatureOpened, 1);
}

// The signature editor over signature.dat in a folder of its own.
struct SignRig {
    // dir comes before path, which is built from it.
    QTemporaryDir dir;
    QString path = dir.filePath(u"signature.dat"_s);
    PromptRecorder prompts;
    QPointer<frmSign> window;

    void open() {
        window = new frmSign(path, prompts);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ~SignRig() { delete window; }
    bool closed() {
        return QTest::qWaitFor([&] { return window.isNull(); });
    }
    void typeAtEnd(const QString& text) {
        // The caret is moved first, so that typed text follows what the file or an earlier call
        // put there.
        window->Text1->moveCursor(QTextCursor::End);
        typeAt(window->Text1, text);
    }
};

TEST(SignatureEditor, WithoutAFileOpensEmptyAndOkCreatesIt) {
    SignRig rig;
    rig.open();
    EXPECT_EQ(rig.window->windowTitle(), u"ｼｸﾞﾈﾁｬ編集");
    EXPECT_EQ(rig.window->Command2->text(), u"Cansel");
    EXPECT_TRUE(rig.window->Text1->toPlainText().isEmpty());
    rig.typeAtEnd(u"山田 太郎\nyamada@example.jp"_s);
    // Shift+Return puts a line separator into the paragraph instead of starting a new one; it too
    // has to be saved as CR LF.
    QTest::keyClick(rig.window->Text1, Qt::Key_Return, Qt::ShiftModifier); // a line break in the paragraph
    rig.typeAtEnd(u"090"_s);
    click(rig.window->Command1);
    EXPECT_TRUE(rig.closed());
    // Three lines were typed with two breaks between them, and the save ends the last one with CR
    // LF as well.
    EXPECT_EQ(readBytes(rig.path), sjis(u"山田 太郎\r\nyamada@example.jp\r\n090\r\n"_s));
}

// An input method here types the wave dash as 〜 (U+301C) and the minus as − (U+2212): the same JIS
// characters as ～ and －, so they are saved with those codes and not refused.
TEST(SignatureEditor, SavesTheWaveDashAndMinusThatInputMethodsHereType) {
    SignRig rig;
    rig.open();
    rig.typeAtEnd(u"受付 9時〜17時\n気温 −3℃"_s);
    click(rig.window->Command1);
    EXPECT_TRUE(rig.prompts.shown.empty());
    EXPECT_TRUE(rig.closed());
    const QByteArray saved = readBytes(rig.path);
    EXPECT_EQ(saved, sjis(u"受付 9時～17時\r\n気温 －3℃\r\n"_s));
    // Fixed bytes, so this check does not lean on the sjis() helper that made the expected text
    // above: 81 60 is the Shift_JIS code of the wave dash.
    EXPECT_TRUE(saved.contains("\x81\x60")) << saved.toHex().constData();
}

// Each line of the file shows followed by a line end, so the caret can go to an empty last line;
// OK without a change writes the same bytes again.
TEST(SignatureEditor, OpenedAndSavedUnchangedTheFileStaysByteForByte) {
    struct Case {
        const char* name;
        QByteArray file;
        QString shown;
        QByteArray saved;
    };
    // A file of a, an empty line, b and an empty line shows four line ends and is saved with four;
    // losing or adding one would make the signature shrink or grow at each OK. An empty file has
    // no line and so stays empty, without a stray CR LF. Double quotes are plain text here.
    const Case cases[] = {
        {"three lines", sjis(u"--\r\n山田 太郎\r\n\"ﾔﾏﾀﾞ\" yamada@example.jp\r\n"_s),
         u"--\n山田 太郎\n\"ﾔﾏﾀﾞ\" yamada@example.jp\n"_s,
         sjis(u"--\r\n山田 太郎\r\n\"ﾔﾏﾀﾞ\" yamada@example.jp\r\n"_s)},
        {"an empty line inside and at the end", "a\r\n\r\nb\r\n\r\n", u"a\n\nb\n\n"_s, "a\r\n\r\nb\r\n\r\n"},
        {"empty file", "", QString(), ""},
        // Written by hand: the lines are read as the mail reads them and saved with CR LF.
        {"no line end after the last line", "a\r\nb", u"a\nb\n"_s, "a\r\nb\r\n"},
        {"lone CR and LF", "a\rb\nc\r\n", u"a\nb\nc\n"_s, "a\r\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        SignRig rig;
        writeBytes(rig.path, c.file);
        rig.open();
        EXPECT_EQ(rig.window->Text1->toPlainText(), c.shown) << c.name;
        click(rig.window->Command1);
        EXPECT_TRUE(rig.closed()) << c.name;
        EXPECT_EQ(readBytes(rig.path), c.saved) << c.name;
    }
}

TEST(SignatureEditor, CanselLeavesTheFileUntouched) {
    SignRig rig;
    writeBytes(rig.path, "old\r\n");
    rig.open();
    rig.typeAtEnd(u"new line"_s);
    click(rig.window->Command2);
    EXPECT_TRUE(rig.closed());
    EXPECT_EQ(readBytes(rig.path), "old\r\n");
}

TEST(SignatureEditor, RefusedAndFailedSavesKeepTheFileAndTheWindow) {
    struct Case {
        const char* name;
        QString typed;
        bool unwritable;
        QString said;
    };
    // The temporary list lives as long as the loop, so the reference to a case stays valid. The
    // no-break space is looked for by its code alone, as it cannot be told from a blank by eye.
    for (const Case& c :
         {Case{"character outside Shift_JIS", u"José"_s, false, u"「é」(U+00E9)"_s},
          Case{"no-break space", u"山田\u00A0太郎"_s, false, u"(U+00A0)"_s},
          Case{"read-only folder", u"Jose"_s, true, u"signature.dat に保存できませんでした。"_s}}) {
        SignRig rig;
        writeBytes(rig.path, "old\r\n");
        rig.open();
        rig.typeAtEnd(c.typed);
        {
            // Emplaced for the read-only case alone, and ended by the block before the file is
            // read back.
            std::optional<UnwritableFolder> readOnly;
            if (c.unwritable)
                readOnly.emplace(rig.dir.path());
            click(rig.window->Command1);
        }
        ASSERT_EQ(rig.prompts.shown.size(), 1u) << c.name;
        EXPECT_TRUE(rig.prompts.shown[0].text.contains(c.said))
            << c.name << qPrintable(rig.prompts.shown[0].text);
        EXPECT_EQ(readBytes(rig.path), "old\r\n") << c.name;
        // Stops here if the window is gone, because the next line goes through the pointer.
        ASSERT_FALSE(rig.window.isNull()) << c.name;
        // toRawText() keeps the no-break space, which toPlainText() would turn into a plain blank,
        // and gives the paragraph break as U+2029. The file's one line shows as "old" and a line
        // end, so the typed text stands in a second paragraph.
        EXPECT_EQ(rig.window->Text1->document()->toRawText(), QString(u"old\u2029"_s + c.typed)) << c.name;
    }
}

} // namespace
