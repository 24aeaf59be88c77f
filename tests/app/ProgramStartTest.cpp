// The start of the program as a desktop starts it: the command line, the folder of the data files,
// and a second start that brings the running copy's window forward.
#include "PromptRecorder.h"
#include "app/ProgramOptions.h"
#include "mainwindow/BringForward.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <sys/mount.h>
#include <thread>

namespace {

// What one run of the parser gave back. An empty status means the start goes on with the options;
// 0 means the command line was answered, 2 that it was refused.
struct Parsed {
    std::optional<int> status;
    ProgramOptions options;
    std::string out;
};

// Puts the program's name in front, since the parser takes the list as a program receives it. Only
// standard output is caught, so the text of a refusal written elsewhere does not show in out.
Parsed parse(QStringList arguments, bool strict = true) {
    arguments.prepend(QStringLiteral("vorlix"));
    Parsed p;
    testing::internal::CaptureStdout();
    p.status = ProgramOptions::parse(arguments, strict, p.options);
    p.out = testing::internal::GetCapturedStdout();
    return p;
}

// Every row pins the status and the output together. An option the parser does not know ends with
// 2 when strict, but with no status when not strict: "--bogus" appears both ways. Naming the
// folder by "--folder" and "--data-folder" at once is refused as well.
TEST(CommandLine, AnswersHelpAndVersionAndRefusesWhatItDoesNotKnow) {
    struct Case {
        QStringList arguments;
        bool strict;
        std::optional<int> status;
        const char* printed; // on standard output; nullptr: nothing
    } cases[] = {
        {{QStringLiteral("--help")}, true, 0, "Usage: vorlix [options]"},
        {{QStringLiteral("-h")}, true, 0, "--folder <DIR>"},
        // Help answers even beside an option it does not know (the display's own, before it opens).
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")}, false, 0, "--data-folder"},
        {{QStringLiteral("--version")}, true, 0, "vorlix 1.0\n"},
        {{QStringLiteral("-v")}, true, 0, "vorlix 1.0\n"},
        {{}, true, std::nullopt, nullptr},
        {{QStringLiteral("--bogus")}, true, 2, nullptr},
        {{QStringLiteral("--bogus")}, false, std::nullopt, nullptr},
        {{QStringLiteral("stray")}, true, 2, nullptr},
        {{QStringLiteral("--folder")}, true, 2, nullptr},
        {{QStringLiteral("--folder="), QStringLiteral("x")}, true, 2, nullptr},
        {{QStringLiteral("--folder"), QStringLiteral("/a"), QStringLiteral("--data-folder")}, true, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Parsed p = parse(c.arguments, c.strict);
        EXPECT_EQ(p.status, c.status);
        // A null text demands empty standard output, so a refusal that printed there would fail
        // the row.
        if (c.printed)
            EXPECT_NE(p.out.find(c.printed), std::string::npos) << p.out;
        else
            EXPECT_EQ(p.out, "");
    }
}

// Follows what is split off and what remains. In the third row "--display" takes ":1" with it,
// "-style=fusion" carries its value itself and "-reverse" has none, so "--folder" after it is kept
// along with its own "/srv/p". Taking a value for "-reverse" would swallow the program's option.
TEST(CommandLine, TheDisplaysOwnOptionsAreTakenOffAndWhatIsLeftIsTheProgramsOwn) {
    const auto q = [](const char* s) { return QString::fromLatin1(s); };
    struct Case {
        QStringList given;
        QStringList left;
        // The value given to "-platform", which the split reports separately as well as removing;
        // other display options leave it empty.
        const char* platform;
    } cases[] = {
        {{q("vorlix")}, {q("vorlix")}, ""},
        {{q("vorlix"), q("-platform"), q("offscreen"), q("--no-such-option")}, {q("vorlix"), q("--no-such-option")},
         "offscreen"},
        // Two dashes as well as one; a value after the option, after an "=", or none.
        {{q("vorlix"), q("--display"), q(":1"), q("-style=fusion"), q("-reverse"), q("--folder"), q("/srv/p")},
         {q("vorlix"), q("--folder"), q("/srv/p")},
         ""},
        {{q("vorlix"), q("-qwindowtitle"), q("Pager"), q("stray")}, {q("vorlix"), q("stray")}, ""},
        // An option that wants a value and has none is not the display's: it is left to be refused.
        {{q("vorlix"), q("-style")}, {q("vorlix"), q("-style")}, ""},
        // The program's own and unknown options are kept, in order.
        {{q("vorlix"), q("--bogus"), q("-v")}, {q("vorlix"), q("--bogus"), q("-v")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.join(u' ').toStdString());
        const ProgramOptions::WithoutDisplayOptions split = ProgramOptions::withoutDisplayOptions(c.given);
        EXPECT_EQ(split.arguments, c.left);
        EXPECT_EQ(split.platform, QString::fromLatin1(c.platform));
    }
}

// The folder from XDG_DATA_HOME gets "vorlix" added, so "/home/u/.data" becomes
// "/home/u/.data/vorlix", while VORLIX_HOME is taken exactly as written and wins although both are
// set at that point.
TEST(CommandLine, TheFolderOptionsNameTheDataFolder) {
    EXPECT_EQ(parse({QStringLiteral("--folder"), QStringLiteral("/srv/pager")}).options.folder,
              QStringLiteral("/srv/pager"));
    EXPECT_EQ(parse({}).options.folder, QString());
    qputenv("VORLIX_HOME", "");
    qputenv("XDG_DATA_HOME", "/home/u/.data");
    EXPECT_EQ(parse({QStringLiteral("--data-folder")}).options.folder, QStringLiteral("/home/u/.data/vorlix"));
    qputenv("VORLIX_HOME", "/home/u/pager");
    EXPECT_EQ(ProgramOptions::userDataFolder(), QStringLiteral("/home/u/pager"));
    // The environment belongs to the whole process, so the values are removed before other tests
    // run in it.
    qunsetenv("VORLIX_HOME");
    qunsetenv("XDG_DATA_HOME");
}

// The current folder for one test, restored after it.
struct InFolder {
    // Read when the object is made, so it has to be declared before the test changes the current
    // folder.
    QString previous = QDir::currentPath();
    ~InFolder() { QDir::setCurrent(previous); }
};

// An empty result means the folder was entered; otherwise it holds the reason. Neither "a" nor
// "a/b" exists at first, so both levels have to be made.
TEST(DataFolder, IsMadeWhenMissingAndEnteredOrSaysWhyNot) {
    InFolder restore;
    QTemporaryDir dir;
    const QString nested = dir.filePath(QStringLiteral("a/b"));
    EXPECT_EQ(enterDataFolder(nested), std::nullopt);
    EXPECT_EQ(QDir::currentPath(), QFileInfo(nested).canonicalFilePath());

    // An ordinary file can be neither entered nor given a folder below it, whoever runs the test,
    // so these failures do not depend on permissions.
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_NE(enterDataFolder(file.fileName()), std::nullopt);
    EXPECT_NE(enterDataFolder(file.fileName() + QStringLiteral("/below")), std::nullopt);
}

// The same recorder serves both halves: the writable folder must leave it empty, so the single
// prompt counted at the end can only come from the read-only one.
TEST(DataFolder, AFolderThatCannotBeWrittenIsSaidOnceNamingIt) {
    InFolder restore;
    QTemporaryDir writable;
    ASSERT_TRUE(QDir::setCurrent(writable.path()));
    PromptRecorder prompts;
    warnWhenFolderUnwritable(prompts);
    EXPECT_TRUE(prompts.shown.empty());
    // Nothing of the probe is left behind.
    EXPECT_TRUE(QDir(writable.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // A read-only filesystem: the mode bits alone would let root write there.
    QTemporaryDir mountPoint;
    const QByteArray path = QFile::encodeName(mountPoint.path());
    // Mounting needs privileges that an ordinary user lacks. The test is then skipped, but the
    // writable half above has already been checked.
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=16k") != 0)
        GTEST_SKIP() << "a read-only tmpfs cannot be mounted here: " << std::strerror(errno);
    // Entered only after the mount: a process already inside the folder would stay in the one
    // underneath, which is writable.
    ASSERT_TRUE(QDir::setCurrent(mountPoint.path()));
    warnWhenFolderUnwritable(prompts);
    // The mount is left and detached before anything is asserted, since a failed ASSERT returns at
    // once and would leave it in place.
    QDir::setCurrent(writable.path());
    ::umount2(path.constData(), MNT_DETACH);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.contains(mountPoint.path())) << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("書き込めません")));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Vorlix"));
}

// The lock's holder answers through the event loop of this thread. The refused copies therefore
// ask from std::async threads while qWaitFor keeps events running here; asking directly would
// block the very thread that has to reply.
TEST(SecondStart, BringsTheRunningWindowForwardOnceItsBoxIsAnswered) {
    InFolder restore;
    QTemporaryDir runtime, data;
    // The running copy's data folder. The second lock asks from this same folder and gets the
    // short message without a path.
    ASSERT_TRUE(QDir::setCurrent(data.path()));
    const QString lockPath = runtime.filePath(QStringLiteral("vorlix.lock"));

    // The running window starts minimized behind an active one, so its coming forward is a visible
    // change and not its initial state.
    QWidget runningWindow, other;
    runningWindow.setWindowTitle(QStringLiteral("running"));
    runningWindow.showMinimized();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    LockFileInstanceLock running(lockPath);
    // Set before the lock is taken, so the handler is in place by the time another copy can find
    // the lock held.
    running.whenAskedToComeForward([&] { bringForward(&runningWindow); });
    ASSERT_TRUE(running.acquire());
    ASSERT_TRUE(QFile::exists(runtime.filePath(QStringLiteral("vorlix.socket"))));

    // The second start asks from a process of its own; here a thread, while the running copy's
    // window thread answers.
    LockFileInstanceLock second(lockPath);
    EXPECT_FALSE(second.acquire());
    auto refusal = std::async(std::launch::async, [&] { return second.refusal(); });
    // A wait of zero seconds only polls the future; the event loop turns between polls, which lets
    // the answer go out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusal.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(refusal.get(), QStringLiteral("既に起動しています"));
    // Asking for the refusal must not move any window. That is left to bringRunningForward(),
    // which comes after the user has answered the box.
    EXPECT_TRUE(QApplication::activeWindow() == &other);

    auto forward = std::async(std::launch::async, [&] { second.bringRunningForward(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return forward.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // Waited for separately, since the request being sent does not mean that the window is active
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &runningWindow; }));
    EXPECT_FALSE(runningWindow.isMinimized());

    // A second start with another folder is told the running copy's.
    QTemporaryDir elsewhere;
    // The current folder is shared by the whole process, so this moves the running copy too. The
    // message must still name the data folder, which holds only if the running copy noted its
    // folder earlier.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    LockFileInstanceLock third(lockPath);
    EXPECT_FALSE(third.acquire());
    auto otherFolder = std::async(std::launch::async, [&] { return third.refusal(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherFolder.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const QString told = otherFolder.get();
    EXPECT_TRUE(told.startsWith(QStringLiteral("既に起動しています\n")));
    EXPECT_TRUE(told.contains(QFileInfo(data.path()).canonicalFilePath())) << told.toStdString();
}

// Tests the channel without the lock: listening over a leftover path, answering a question, and
// keeping group and others from reading or writing the socket.
TEST(SecondStart, ASocketLeftByACrashIsReplacedAndIsTheUsersAlone) {
    QTemporaryDir runtime;
    const QString socketPath = runtime.filePath(QStringLiteral("vorlix.socket"));
    {
        // An ordinary file occupies the path with nothing listening behind it, so listen()
        // succeeds only if it clears the path first.
        QFile stale(socketPath);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(QStringLiteral("/data")));
    // Counts requests to come forward. It must still be 0 after askFolder(), which shows that a
    // question about the folder is not taken for such a request.
    int forwards = 0;
    QObject::connect(&channel, &InstanceChannel::comeForwardRequested, [&] { ++forwards; });

    // Nothing answers where no copy runs.
    EXPECT_EQ(InstanceChannel::askFolder(runtime.filePath(QStringLiteral("none.socket")), 200), std::nullopt);
    // Asked from another thread because the channel lives in this one and replies from its event
    // loop.
    auto folder = std::async(std::launch::async, [&] { return InstanceChannel::askFolder(socketPath); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(folder.get(), QStringLiteral("/data"));
    EXPECT_EQ(forwards, 0);
    // The socket is the user's alone.
    EXPECT_EQ(QFileInfo(socketPath).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup |
                                                      QFile::WriteGroup),
              QFileDevice::Permissions());
}

} // namespace
