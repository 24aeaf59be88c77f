/*
 * Runs the program's start and exit against real files in temporary folders, and checks the
 * settings code beneath them. A typical test writes a card image, maps it to a drive, puts options
 * in the store, builds the window, runs the start-up and closes the window; it then reads back
 * what was stored. That order matters, because the start reads the card and the options, and
 * closing the window is what stores them. Prompts, clock and program end are replaced by recorders
 * or fakes, so a test can ask what the user would have seen. The full-disk tests mount a small
 * filesystem and are skipped where that is not permitted.
 */
#include "CardImageBuilder.h"
#include "CardObjects.h"
#include "FakeClock.h"
#include "FolderVolumeLabels.h"
#include "PromptRecorder.h"
#include "SimCardRig.h"
#include "app/NewMessageCheck.h"
#include "app/ProgramLifecycle.h"
#include "card/CardCommandQueue.h"
#include "card/CardConnection.h"
#include "channels/Channels.h"
#include "channels/Favorites.h"
#include "channels/MessageList.h"
#include "mail/AddressBook.h"
#include "mail/MessageForwarder.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "platform/Sound.h"
#include "platform/SystemCardDevice.h"
#include "settings/Settings.h"
#include "settings/SettingsFormat.h"
#include "store/MessageStore.h"
#include "ui/Twips.h"

#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QLockFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One start of the program against a test's own settings file, card folder and lock.
struct Start final : CardObjects<FakeClock> {
    // Members are built in this order: the paths come first because the store and the lock below
    // are made from them.
    QString settingsPath = dir.filePath(QStringLiteral("Vorlix.conf"));
    QString lockPath = dir.filePath(QStringLiteral("vorlix.lock"));
    QSettings options{settingsPath, SettingsFormat::format()};
    Settings settings{options};
    LockFileInstanceLock instance{lockPath};
    Channels channels{store, clock};
    MessageList messageList{channels, store, queue, prompts};
    std::unique_ptr<frmMain> window;
    // Declared after the window, so it is destroyed first; it holds a reference to that window.
    std::unique_ptr<ProgramLifecycle> lifecycle;

    Start() { makeCard(); }
    // A start against a settings file that outlives it, for runs one after another.
    explicit Start(const QString& conf) : settingsPath(conf) { makeCard(); }
    // Makes just a labelled folder. The card's data files come from a CardImageBuilder in the
    // test.
    void makeCard() {
        QDir().mkpath(cardPath);
        QFile label(QDir(cardPath).filePath(QStringLiteral(".volumelabel")));
        label.open(QIODevice::WriteOnly);
        label.write("QVTXCARDVOL\n");
    }
    // The window and the sequences around it, as the program builds them; `lock` stands in for the
    // start's own lock.
    void makeWindow(InstanceLock* lock = nullptr) {
        // The window has to exist before the lifecycle, which is given a reference to it.
        window = std::make_unique<frmMain>(MainServices{settings, clock, prompts, channels, messageList});
        lifecycle = std::make_unique<ProgramLifecycle>(ProgramLifecycle::Parts{
            lock ? *lock : instance, prompts, end, card, queue, settings, store, channels, messageList, *window});
    }
    // The start-up to its end: false when it ended early.
    bool load() {
        // A refused start returns here. Otherwise the queue is run until it settles before
        // isStarted() is asked, so a true result means that the card reads are done.
        if (!lifecycle->start())
            return false;
        EXPECT_TRUE(settleQueue(queue));
        return lifecycle->isStarted();
    }
    // QSettings objects on one file in one process see each other's changes at once, so this also
    // finds values that have been set but not yet synced. QSettings cannot be copied; the object
    // is built directly in the caller's variable.
    QSettings reopened() const { return QSettings(settingsPath, SettingsFormat::format()); }
};

TEST(Settings, ReadsNumbersAsTheirLeadingDecimal) {
    struct Case {
        const char* text;
        qint16 value;
    } cases[] = {{" 5", 5},        {"5", 5},        {"  -3", -3},    {"2.5", 2},       {"3.5", 4},   {"-2.5", -2},
                 {"7 minutes", 7}, {"abc", 0},      {"", 0},         {"99999", 32767}, {"-40000", -32768},
                 {"12abc", 12},    {".5", 0},       {"+4", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(Settings::parseNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Numeric options are stored with a blank in the place of the sign, as in " 50", while TimeLag is
// kept as text and stays "2". Placement values have no such blank and may carry a fraction.
TEST(Settings, FirstRunUsesTheDefaultsAndWritesTheStoredForms) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    {
        QSettings store(path, QSettings::IniFormat);
        Settings s(store);
        const Settings::Placement p = s.readPlacement();
        EXPECT_EQ(p.MainLeft, 1000);
        EXPECT_EQ(p.MainWidth, 6500);
        s.readOptions();
        EXPECT_EQ(s.MsgNum, 10);
        EXPECT_EQ(s.Check, 1);
        EXPECT_EQ(s.Alarm, 1);
        EXPECT_EQ(s.Signature, 1);
        EXPECT_EQ(s.MapType, QStringLiteral("使用しない"));
        EXPECT_EQ(s.Color, QStringLiteral("BLUE"));
        s.writeOptions();
        s.writePlacement({1000, 1000.5f, 6500, 6500});
        // Puts the values on disk before the file is opened again below.
        store.sync();
    }
    QSettings store(path, QSettings::IniFormat);
    struct Expect {
        const char* key;
        const char* text;
    } expected[] = {
        {"Pager/Size", "small"},     {"Pager/Color", "BLUE"},        {"Pager/Velocity", " 50"},
        {"Pager/MsgNum", " 10"},     {"Pager/Check", " 1"},          {"Pager/Alarm", " 1"},
        {"Pager/Medium_Interval", " 50"}, {"Pager/Server", ""},      {"Pager/MailAddress", ""},
        {"Pager/Tavicall", ""},      {"Pager/Signature", " 1"},      {"Pager/SepalateType", "none"},
        {"Pager/TimeLag", "2"},      {"Pager/MapType", "使用しない"}, {"Settings/MainLeft", "1000"},
        {"Settings/MainTop", "1000.5"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(store.value(QString::fromUtf8(e.key)).toString(), QString::fromUtf8(e.text)) << e.key;
}

// 300000 must not turn into 3e+05, as a general float format with six digits would have it. The
// values are exact in a float (12345678 is below 2^24), so reading one back can be compared for
// equality.
TEST(Settings, PlacementValuesAreWrittenInFixedNotation) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{1000, "1000"}, {300000, "300000"}, {1000.5f, "1000.5"}, {6495, "6495"}, {-1500, "-1500"},
                 {12345678, "12345678"}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::placementText(c.value), QString::fromLatin1(c.text)) << c.text;
        QSettings store(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
        Settings s(store);
        s.writePlacement({c.value, 0, 6500, 6500});
        EXPECT_EQ(s.readPlacement().MainLeft, c.value) << c.text;
    }
}

// Reading and writing options that were not changed must leave their stored text alone. A positive
// number keeps its leading blank, and a negative one has the minus there instead.
TEST(Settings, StoredFormsRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    {
        QSettings store(path, QSettings::IniFormat);
        store.setValue(QStringLiteral("Pager/Check"), QStringLiteral(" 5"));
        store.setValue(QStringLiteral("Pager/TimeLag"), QStringLiteral("2"));
        store.setValue(QStringLiteral("Pager/Color"), QStringLiteral("PURPLE"));
        store.setValue(QStringLiteral("Pager/MsgNum"), QStringLiteral("-7"));
    }
    {
        QSettings store(path, QSettings::IniFormat);
        Settings s(store);
        s.readOptions();
        EXPECT_EQ(s.Check, 5);
        EXPECT_EQ(s.MsgNum, -7);
        s.writeOptions();
    }
    QSettings store(path, QSettings::IniFormat);
    EXPECT_EQ(store.value(QStringLiteral("Pager/Check")).toString(), QStringLiteral(" 5"));
    EXPECT_EQ(store.value(QStringLiteral("Pager/TimeLag")).toString(), QStringLiteral("2"));
    EXPECT_EQ(store.value(QStringLiteral("Pager/Color")).toString(), QStringLiteral("PURPLE"));
    EXPECT_EQ(store.value(QStringLiteral("Pager/MsgNum")).toString(), QStringLiteral("-7"));
}

// A file that cannot be read gives the same empty result as an empty file, so a caller that needs
// contents has to check for them.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TEST(Settings, TextsWrittenByHandSurviveAStartAndExit) {
    // Each text option's line as a user might write it, and the text it holds.
    struct Case {
        const char* key;
        const char* line;
        const char* text;
    } cases[] = {
        {"Server", "a,b", "a,b"},
        {"MailAddress", "me@x, you@y", "me@x, you@y"},
        {"Tavicall", R"("q, r")", "q, r"},
        {"Size", R"(say \"hi\" \\ x)", R"(say "hi" \ x)"},
        {"Color", "  BLUE;GREEN  ", "BLUE;GREEN"},
        {"SepalateType", "a=b", "a=b"},
        {"MapType", "地図, その２", "地図, その２"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vorlix.conf"));
    QByteArray file = "[Pager]\r\n";
    for (const Case& c : cases)
        file += QByteArray(c.key) + '=' + c.line + "\r\n";
    ASSERT_TRUE(writeFile(path, file));
    // The second run reads what the first one wrote, so a text that changes a little with each
    // save would be caught.
    for (int run = 1; run <= 2; ++run) {
        QSettings store(path, SettingsFormat::format());
        Settings s(store);
        s.readOptions();
        // Listed in the order of the cases, since the two arrays are compared by index.
        const QString read[] = {s.Server, s.MailAddress, s.Tavicall, s.Size, s.Color, s.SepalateType, s.MapType};
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(read[i], QString::fromUtf8(cases[i].text)) << cases[i].key << ", run " << run;
        EXPECT_TRUE(s.writeOptions());
    }
    // What the program writes reads the same in Qt's own INI reader.
    QSettings qt(path, QSettings::IniFormat);
    for (const Case& c : cases)
        EXPECT_EQ(qt.value(u"Pager/" + QLatin1StringView(c.key)).toString(), QString::fromUtf8(c.text)) << c.key;
}

// The texts are ones that a plain key=value line would lose or alter: outer blanks, quotes, line
// ends, list separators. The backslash before x41 must stay a backslash and not become an "A". In
// the last text a control character is followed by "7f", which a hex escape without a clear end
// would swallow as further digits.
TEST(Settings, EveryTextComesBackFromItsStoredForm) {
    const QString texts[] = {QString(),
                             QStringLiteral(" 50"),
                             QStringLiteral("trailing\t"),
                             QStringLiteral("\"quoted\""),
                             QStringLiteral("back\\slash \\x41"),
                             QStringLiteral("two\nlines\r"),
                             QStringLiteral("a,b;c=d"),
                             QStringLiteral("使用しない"),
                             QString(QChar(u'\x01')) + QStringLiteral("7f")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.conf"));
    {
        QSettings store(path, SettingsFormat::format());
        for (size_t i = 0; i < std::size(texts); ++i)
            store.setValue(QStringLiteral("Pager/k%1").arg(i), texts[i]);
    }
    QSettings ours(path, SettingsFormat::format());
    QSettings qt(path, QSettings::IniFormat);
    for (size_t i = 0; i < std::size(texts); ++i) {
        const QString key = QStringLiteral("Pager/k%1").arg(i);
        // Checks the two conversions directly, apart from the file reading and writing tested
        // below.
        EXPECT_EQ(SettingsFormat::unescaped(SettingsFormat::escaped(texts[i])), texts[i]) << i;
        EXPECT_EQ(ours.value(key).toString(), texts[i]) << i;
        EXPECT_EQ(qt.value(key).toString(), texts[i]) << i;
    }
}

TEST(Startup, ReadsTheCardAndStoresEverythingAtExit) {
    Start s;
    CardImageBuilder b;
    b.add(13, QStringLiteral("最新"), 0x00);
    b.add(12, QStringLiteral("二番目"));
    b.add(11, QStringLiteral("最古"));
    ASSERT_TRUE(b.writeTo(s.cardPath));
    s.drives.map('G', s.cardPath);
    // Set before the start, because the window takes its colour menu from the stored option while
    // starting.
    s.options.setValue(QStringLiteral("Pager/Color"), QStringLiteral("RED"));
    s.options.sync();
    s.makeWindow();
    // The new-message check, attached as the program attaches it, remembers the newest message.
    struct : MessageForwarder {
        void ForwardIfMail(const QString&) override {}
    } noForwarding;
    struct : Sound {
        // The end is reported through a queued call, so the callback runs from the event loop and
        // not inside playWaveFile.
        void playWaveFile(const QString&, QObject* context, Ended ended) override {
            QMetaObject::invokeMethod(context, [ended] { ended(Outcome::Silent); }, Qt::QueuedConnection);
        }
    } noSound;
    NewMessageCheck check(s.queue, s.store, s.settings, s.clock, noForwarding, noSound, {});
    // Both connections have to be made before load(), during which the lifecycle sends these
    // signals.
    QObject::connect(s.lifecycle.get(), &ProgramLifecycle::cardFirstRead, &check, &NewMessageCheck::rememberCard);
    QObject::connect(s.lifecycle.get(), &ProgramLifecycle::started, &check, &NewMessageCheck::start);
    ASSERT_TRUE(s.load());
    EXPECT_TRUE(s.prompts.shown.empty());
    EXPECT_EQ(s.store.MessageCount, 3);
    // 13 is the highest number on the card, taken over by rememberCard at the first read.
    EXPECT_EQ(check.LastNewestNumber, 13);
    EXPECT_TRUE(check.Timer1->isActive());
    EXPECT_EQ(check.Timer1->interval(), 60000);
    EXPECT_TRUE(s.window->mnuColorRed->isChecked());
    EXPECT_FALSE(s.window->mnuColorBlue->isChecked());
    EXPECT_EQ(s.window->windowTitle(), QStringLiteral("Vorlix Ver1.0"));
    // Nothing is stored before the exit.
    EXPECT_FALSE(s.reopened().contains(QStringLiteral("Pager/MsgNum")));
    s.window->show();
    s.window->close();
    QSettings after = s.reopened();
    EXPECT_EQ(after.value(QStringLiteral("Pager/MsgNum")).toString(), QStringLiteral(" 10"));
    EXPECT_EQ(after.value(QStringLiteral("Pager/Color")).toString(), QStringLiteral("RED"));
    EXPECT_TRUE(after.contains(QStringLiteral("Settings/MainWidth")));
}

// While minimized, the placement is left as it was: the old MainLeft stays and no MainWidth is
// added. The options are stored all the same.
TEST(Startup, ExitWhileMinimizedKeepsThePlacementKeys) {
    Start s;
    ASSERT_TRUE(CardImageBuilder().writeTo(s.cardPath));
    s.drives.map('D', s.cardPath);
    s.options.setValue(QStringLiteral("Settings/MainLeft"), QStringLiteral("1234"));
    s.options.sync();
    s.makeWindow();
    ASSERT_TRUE(s.load());
    s.window->showMinimized();
    s.window->setWindowState(Qt::WindowMinimized);
    s.window->close();
    QSettings after = s.reopened();
    EXPECT_EQ(after.value(QStringLiteral("Settings/MainLeft")).toString(), QStringLiteral("1234"));
    EXPECT_FALSE(after.contains(QStringLiteral("Settings/MainWidth")));
    EXPECT_EQ(after.value(QStringLiteral("Pager/Check")).toString(), QStringLiteral(" 1"));
}

TEST(Startup, WithoutTheCardVolumeShowsTheErrorAndStoresNothing) {
    Start s;
    ASSERT_TRUE(CardImageBuilder().writeTo(s.cardPath));
    // The card image is complete and the drive is mapped, so the missing label alone ends this
    // start.
    QFile::remove(QDir(s.cardPath).filePath(QStringLiteral(".volumelabel")));
    s.drives.map('D', s.cardPath); // a drive with no label
    s.makeWindow();
    EXPECT_FALSE(s.load());
    ASSERT_EQ(s.prompts.shown.size(), 1u);
    EXPECT_EQ(s.prompts.shown[0].text, QStringLiteral("ソルナートT3が装着されていません。"));
    EXPECT_EQ(s.prompts.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(s.prompts.shown[0].icon, Prompts::Icon::Exclamation);
    EXPECT_TRUE(s.end.ended());
    s.window->close();
    // Closing the window after a failed start must not write defaults into the settings file.
    EXPECT_TRUE(s.reopened().allKeys().isEmpty());
}

// Asks the drive search directly, so neither a window nor a card image is needed. 0 stands for no
// drive found.
TEST(Startup, ALabelDifferingInCaseIsNotTheCard) {
    Start s;
    QFile label(QDir(s.cardPath).filePath(QStringLiteral(".volumelabel")));
    ASSERT_TRUE(label.open(QIODevice::WriteOnly | QIODevice::Truncate));
    label.write("qvtxcardvol\n");
    // Closing flushes the text to disk; before that the search could find the file still empty.
    label.close();
    s.drives.map('E', s.cardPath);
    EXPECT_EQ(findCardDrive(s.drives), 0);
}

TEST(Startup, ASecondCopyShowsItsMessageAndEnds) {
    Start s;
    ASSERT_TRUE(CardImageBuilder().writeTo(s.cardPath));
    s.drives.map('D', s.cardPath);
    // Stands for the running copy: the test holds the same lock file that the start will try to
    // take. The card is present, so the lock is the reason for the early end.
    QLockFile running(s.lockPath);
    ASSERT_TRUE(running.tryLock(0));
    s.makeWindow();
    EXPECT_FALSE(s.load());
    ASSERT_EQ(s.prompts.shown.size(), 1u);
    EXPECT_EQ(s.prompts.shown[0].text, QStringLiteral("既に起動しています"));
    EXPECT_EQ(s.prompts.shown[0].caption, QStringLiteral("Vorlix"));
    EXPECT_EQ(s.prompts.shown[0].icon, Prompts::Icon::None);
    EXPECT_TRUE(s.end.ended());
    s.window->close();
    EXPECT_TRUE(s.reopened().allKeys().isEmpty());
}

TEST(Startup, ALockLeftByACrashedCopyDoesNotBlock) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorlix.lock"));
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips destructors, so QLockFile does not remove its file, which goes on naming a
        // process that has died.
        QLockFile lock(path);
        lock.tryLock(0);
        _exit(0); // dies holding the lock
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // The child must be reaped before the lock is tried. Until then its process id still exists,
    // and the lock would seem to have a living owner.
    waitpid(child, &status, 0);
    ASSERT_TRUE(QFile::exists(path));
    LockFileInstanceLock lock(path);
    EXPECT_TRUE(lock.acquire());
    // The lock taken over above is a real one: a second attempt is refused while it is held.
    LockFileInstanceLock second(path);
    EXPECT_FALSE(second.acquire());
}

// A small tmpfs of its own, mounted for one test (the tests run as root in CI).
struct SmallTmpfs {
    QTemporaryDir mountPoint;
    QString path = mountPoint.path();
    bool mounted = false;
    QString why;

    // The flags are added to the mount's own, which is how a test gets a read-only one. A failed
    // mount does not throw; it leaves `mounted` false and the reason in `why`.
    explicit SmallTmpfs(int kib, unsigned long flags = 0) {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV | flags,
                    options.constData()) == 0)
            mounted = true;
        else
            why = QString::fromLocal8Bit(std::strerror(errno));
    }
    // Runs before the members are destroyed, so the filesystem is gone when QTemporaryDir removes
    // its folder. MNT_DETACH lets the unmount succeed even if a file on it is still open.
    ~SmallTmpfs() {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    QString file(const QString& name) const { return path + u'/' + name; }
    // Fills the filesystem up until only `spare` bytes are left (0: not one byte).
    void fill(qint64 spare = 0) {
        QFile filler(file(QStringLiteral("filler")));
        // Unbuffered, so that write() returns what the filesystem really took; with a buffer the
        // shortage would show up later.
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // Whole blocks stop fitting before the last bytes are used, so the rest is filled one byte
        // at a time.
        while (filler.write("x", 1) == 1) {
        }
        // Cutting the filler down gives the wanted space back. With `spare` at 0 the size does not
        // change, and the lower bound keeps it from going negative.
        filler.resize(std::max<qint64>(0, filler.size() - spare));
    }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// has to be the test itself.
#define MOUNT_OR_SKIP(fs)                                                                                         \
    if (!(fs).mounted)                                                                                           \
    GTEST_SKIP() << "a tmpfs cannot be mounted here (" << (fs).why.toStdString()                                 \
                 << "); the saves on a full disk are not tested"

// A save that fails must leave the earlier file byte for byte, so it cannot begin by emptying it.
// The table in memory must not move ahead of the file either.
TEST(FullDisk, TheDataFilesStayWholeAndTheSaveSaysItFailed) {
    SmallTmpfs fs(64);
    MOUNT_OR_SKIP(fs);
    AddressBook book(fs.path);
    book.LoadAddressBook();
    const AddressBook::Entry entry{QStringLiteral("12"), QStringLiteral("a@x.example")};
    ASSERT_TRUE(book.SaveAddressBook({entry}).ok);
    const QByteArray address = fileBytes(book.filePath());
    // Without this, the comparison after the failed save could pass on two empty results.
    ASSERT_FALSE(address.isEmpty());
    const auto entries = book.entries();
    fs.fill();

    const AddressBook::Entry other{QStringLiteral("34"), QStringLiteral("b@y.example")};
    EXPECT_FALSE(book.SaveAddressBook({entry, other}).ok);
    EXPECT_EQ(fileBytes(book.filePath()), address);
    EXPECT_EQ(book.entries(), entries); // the table keeps what the file holds
    // index.dat is not created empty.
    EXPECT_FALSE(favoritesfile::create(fs.file(favoritesfile::kFileName)));
    EXPECT_FALSE(QFile::exists(fs.file(favoritesfile::kFileName)));
}

TEST(FullDisk, TheOptionsThatCannotBeStoredAreReportedOnceAndTheFileStaysWhole) {
    // A disk with no byte left, and one with a little left for a settings file larger than that.
    struct Case {
        const char* name;
        int tavicallLength;
        qint64 spare;
    } cases[] = {{"no space left", 0, 0}, {"a little space left", 40000, 8192}};
    // In the second case the file is over 40000 bytes and 8192 are free, so a write can begin but
    // cannot finish. That is a different failure from one in which no byte fits.
    for (const Case& c : cases) {
        SmallTmpfs fs(128);
        MOUNT_OR_SKIP(fs);
        const QString conf = fs.file(QStringLiteral("Vorlix.conf"));
        {
            QSettings store(conf, SettingsFormat::format());
            store.setValue(QStringLiteral("Pager/Tavicall"), QString(c.tavicallLength, u'T'));
            store.setValue(QStringLiteral("Pager/Check"), QStringLiteral(" 5"));
            // The comma makes the sync happen first, so the status that is tested is the one after
            // writing.
            ASSERT_TRUE((store.sync(), store.status() == QSettings::NoError));
        }
        const QByteArray before = fileBytes(conf);
        fs.fill(c.spare);

        // Only the settings file is on the full filesystem; the card folder is in the start's own
        // folder. Being declared after `fs`, this object and its store are gone before the
        // unmount.
        Start s(conf);
        ASSERT_TRUE(CardImageBuilder().writeTo(s.cardPath));
        s.drives.map('D', s.cardPath);
        s.makeWindow();
        ASSERT_TRUE(s.load());
        EXPECT_EQ(s.settings.Check, 5);
        // With values that differ from the file, an unchanged file afterwards shows that the save
        // left it alone, and not that there was nothing new to write.
        s.settings.Check = 7; // changed in memory during the run
        s.settings.Tavicall += u'X';
        s.window->show();
        s.window->close();

        // The exit stores both options and placement, yet the user sees a single box.
        ASSERT_EQ(s.prompts.shown.size(), 1u) << c.name;
        EXPECT_TRUE(s.prompts.shown[0].text.startsWith(QStringLiteral("設定を保存できませんでした。"))) << c.name;
        EXPECT_TRUE(s.prompts.shown[0].text.contains(conf)) << c.name;
        EXPECT_EQ(s.prompts.shown[0].icon, Prompts::Icon::Exclamation);
        EXPECT_EQ(fileBytes(conf), before) << c.name;
        // The store itself says so too.
        EXPECT_FALSE(s.settings.writeOptions()) << c.name;
        EXPECT_EQ(fileBytes(conf), before) << c.name;
    }
}

// What the process writes to stderr while it lives.
struct StderrCapture {
    std::FILE* sink = std::tmpfile();
    int saved = -1;
    StderrCapture() {
        // Flushing before the switch sends earlier text to the old target and keeps it out of the
        // capture.
        std::fflush(stderr);
        saved = dup(2);
        // Redirects the descriptor itself, so output is caught whether it comes through C, C++ or
        // Qt.
        dup2(fileno(sink), 2);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        // The old stderr is put back before the saved copy and the temporary file are closed.
        dup2(saved, 2);
        close(saved);
        std::fclose(sink);
    }
    QString text() const {
        std::fflush(stderr);
        QFile f;
        f.open(fileno(sink), QIODevice::ReadOnly);
        // The read position is shared with descriptor 2, as dup2 copies refer to one open file.
        // Reading to the end puts it back where the next output has to go.
        f.seek(0);
        return QString::fromLocal8Bit(f.readAll());
    }
};

// Failing to make a lock file is not the same as finding it held. acquire() then succeeds and
// leaves a note on stderr, so a broken runtime folder does not keep the program from starting.
TEST(Startup, ALockThatCannotBeMadeIsNoOtherCopy) {
    QTemporaryDir dir;
    SmallTmpfs readOnly(16, MS_RDONLY);
    SmallTmpfs full(16);
    // Without the mount, the path is a plain folder on the real temporary disk, and filling would
    // use up that disk.
    if (full.mounted)
        full.fill();
    struct Case {
        const char* name;
        QString path;
        bool available;
    } cases[] = {
        {"no runtime folder", dir.filePath(QStringLiteral("gone/vorlix.lock")), true},
        {"a read-only runtime folder", readOnly.file(QStringLiteral("vorlix.lock")), readOnly.mounted},
        {"a full runtime folder", full.file(QStringLiteral("vorlix.lock")), full.mounted},
    };
    for (const Case& c : cases) {
        // Passes over this case alone. GTEST_SKIP would end the test, including the first case and
        // the full start below, which need no mount.
        if (!c.available) {
            std::printf("skipped, a tmpfs cannot be mounted here: %s\n", c.name);
            continue;
        }
        // A new capture for each case, so that the message found belongs to this lock.
        StderrCapture err;
        LockFileInstanceLock lock(c.path);
        EXPECT_TRUE(lock.acquire()) << c.name;
        EXPECT_TRUE(err.text().contains(QStringLiteral("no lock could be made at ") + c.path)) << c.name;
    }

    // The program starts as usual, without a box.
    Start s;
    ASSERT_TRUE(CardImageBuilder().writeTo(s.cardPath));
    s.drives.map('D', s.cardPath);
    LockFileInstanceLock unmakeable(dir.filePath(QStringLiteral("gone/vorlix.lock")));
    StderrCapture err;
    // The start gets the lock that cannot be made in place of its own, which would succeed.
    s.makeWindow(&unmakeable);
    EXPECT_TRUE(s.load());
    EXPECT_TRUE(s.prompts.shown.empty());
    EXPECT_FALSE(s.end.ended());
    s.window->close();
}

// One start and exit against `conf`; the four placement keys it leaves, and the window's outer size
// at the exit. A `userSize` is a size the user gives the window before the exit.
QString placementAfterARun(const QString& conf, QSize& outer, QSize userSize = {}) {
    Start s(conf);
    // A run that cannot start gives an empty text, which does not match the placements the test
    // expects.
    if (!CardImageBuilder().writeTo(s.cardPath))
        return {};
    s.drives.map('D', s.cardPath);
    s.makeWindow();
    if (!s.load())
        return {};
    s.window->show();
    // Lets the window system's events be handled, so that the frame has its size before it is
    // measured.
    QCoreApplication::processEvents();
    if (userSize.isValid()) {
        s.window->resize(userSize);
        QCoreApplication::processEvents();
    }
    // Measured before the close and with the frame included, as that is the size the stored width
    // and height stand for.
    outer = s.window->frameGeometry().size();
    s.window->close();
    QSettings after = s.reopened();
    QStringList values;
    for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
        values << after.value(u"Settings/" + QLatin1StringView(key)).toString();
    return values.join(u' ');
}

TEST(Startup, AStartAndExitStoresThePlacementItRead) {
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("Vorlix.conf"));
    // A fresh store: the designed 6500 x 6500 is the window's outer size, and every later run stores
    // exactly what the one before it left.
    const QString designed = QStringLiteral("1000 1000 6500 6500");
    for (int run = 1; run <= 3; ++run) {
        QSize outer;
        // With 15 twips to a pixel, 6500 is 433.33 pixels. Converting the shown 433 pixels back
        // would store 6495, so an untouched window has to store the value it was read from.
        EXPECT_EQ(placementAfterARun(conf, outer), designed) << "run " << run;
        EXPECT_EQ(outer, QSize(twips::toPixels(6500), twips::toPixels(6500))) << "run " << run;
    }
    {
        QSettings store(conf, SettingsFormat::format());
        store.setValue(QStringLiteral("Settings/MainWidth"), QStringLiteral("9000"));
        store.setValue(QStringLiteral("Settings/MainHeight"), QStringLiteral("7500"));
    }
    QSize outer;
    EXPECT_EQ(placementAfterARun(conf, outer), QStringLiteral("1000 1000 9000 7500"));
    // 9000 / 15 = 600 and 7500 / 15 = 500.
    EXPECT_EQ(outer, QSize(600, 500));
    // A size the user gave is stored as the outer size and comes back as it was.
    const QString resized = placementAfterARun(conf, outer, QSize(500, 400));
    const QSize resizedOuter = outer;
    EXPECT_EQ(placementAfterARun(conf, outer), resized);
    EXPECT_EQ(outer, resizedOuter);
    // The text from the third field on is the width and height; they must equal the outer size in
    // pixels, converted to twips.
    EXPECT_EQ(resized.section(u' ', 2), QStringLiteral("%1 %2").arg(twips::fromPixels(outer.width()))
                                            .arg(twips::fromPixels(outer.height())));
}

TEST(Startup, APlacementOffEveryScreenComesBack) {
    Start s;
    ASSERT_TRUE(CardImageBuilder().writeTo(s.cardPath));
    s.drives.map('D', s.cardPath);
    // 900000 twips are 60000 pixels, far beyond the edge of a screen.
    s.options.setValue(QStringLiteral("Settings/MainLeft"), QStringLiteral("900000"));
    s.options.setValue(QStringLiteral("Settings/MainTop"), QStringLiteral("900000"));
    s.options.sync();
    s.makeWindow();
    ASSERT_TRUE(s.load());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The check is on the top left corner of the window, not on the whole of it.
    EXPECT_TRUE(screen.contains(s.window->pos())) << s.window->pos().x() << "," << s.window->pos().y();
}

} // namespace

#include "app/Application.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TEST(Startup, StandardButtonsReadAsOnAJapaneseSystem) {
    // Installed before the box is made, so that its standard buttons are created with the
    // translated texts.
    installJapaneseTranslations();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
}

} // namespace
