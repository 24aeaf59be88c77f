// Where the program finds the card without being told: the mounted volumes labelled as the card's,
// after the drive letters given, and the folder the user chooses from the missing-card box.
#include "FakeClock.h"
#include "PromptRecorder.h"
#include "SimCardRig.h"
#include "card/CardCommandQueue.h"
#include "card/CardConnection.h"
#include "cardsim/SimCard.h"
#include "platform/CardFolderChooser.h"
#include "platform/SystemCardDevice.h"
#include "platform/VolumeLabels.h"
#include "store/MessageStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A folder of the test with a label file, as a card folder or a mounted volume carries one.
QString labelledFolder(const QTemporaryDir& dir, const QString& name, const char* label) {
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    QFile file(path + QStringLiteral("/.volumelabel"));
    file.open(QIODevice::WriteOnly);
    file.write(label);
    return path;
}

// Without VORLIX_DRIVES for one test.
struct NoDriveVariable {
    QByteArray saved = qgetenv("VORLIX_DRIVES");
    bool was = qEnvironmentVariableIsSet("VORLIX_DRIVES");
    NoDriveVariable() { qunsetenv("VORLIX_DRIVES"); }
    ~NoDriveVariable() {
        if (was)
            qputenv("VORLIX_DRIVES", saved);
    }
};

TEST(CardDiscovery, MountedCardVolumesTakeTheLettersAfterTheOnesGiven) {
    NoDriveVariable noVariable;
    QTemporaryDir dir;
    const QString given = labelledFolder(dir, QStringLiteral("given"), "QVTXCARDVOL\n");
    const QString mounted = labelledFolder(dir, QStringLiteral("mounted"), "QVTXCARDVOL\n");
    const QString stick = labelledFolder(dir, QStringLiteral("stick"), "STICK\n");
    QFile table(dir.filePath(QStringLiteral("mountinfo")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("22 1 0:21 / /proc rw - proc proc rw\n");
    table.write(QByteArray("40 1 0:40 / ") + stick.toUtf8() + " rw - vfat /dev/sdc1 rw\n");
    table.write(QByteArray("41 1 0:41 / ") + mounted.toUtf8() + " rw - vfat /dev/sdb1 rw\n");
    // The folder given is mounted too: it keeps its letter and takes no second one.
    table.write(QByteArray("42 1 0:42 / ") + given.toUtf8() + " rw - tmpfs tmpfs rw\n");
    table.close();
    QSettings settings(dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Drives/E"), given);

    const SystemVolumeLabels labels(&settings, table.fileName(), dir.filePath(QStringLiteral("by-label")));
    EXPECT_EQ(labels.rootPath('D'), QString());
    EXPECT_EQ(labels.rootPath('E'), given);
    EXPECT_EQ(labels.rootPath('F'), mounted);
    EXPECT_EQ(labels.rootPath('G'), QString());
    // The letters given come first.
    EXPECT_EQ(findCardDrive(labels), 'E');
    // Without them the mounted card is found by itself.
    QSettings empty(dir.filePath(QStringLiteral("empty.conf")), QSettings::IniFormat);
    const SystemVolumeLabels found(&empty, table.fileName(), dir.filePath(QStringLiteral("by-label")));
    EXPECT_EQ(found.rootPath(findCardDrive(found)), mounted);
}

// Answers the folder chooser with the folders given, then cancels.
struct ScriptedChooser final : CardFolderChooser {
    std::deque<QString> folders;
    int asked = 0;
    std::optional<QString> chooseCardFolder() override {
        ++asked;
        if (folders.empty())
            return std::nullopt;
        QString f = folders.front();
        folders.pop_front();
        return f;
    }
};

// The store over the system's labels, on an empty mount table, with the chooser offered.
struct MissingCard {
    NoDriveVariable noVariable;
    QTemporaryDir dir;
    QString conf = dir.filePath(QStringLiteral("Vorlix.conf"));
    QString noMounts = dir.filePath(QStringLiteral("no-mounts"));
    QSettings settings{conf, QSettings::IniFormat};
    SystemVolumeLabels labels{&settings, noMounts, dir.filePath(QStringLiteral("by-label"))};
    SystemCardDevice device{labels};
    FakeClock clock;
    CardConnection card{device, clock};
    CardCommandQueue queue{card};
    PromptRecorder prompts;
    RecordingProgramEnd end;
    MessageStore store{queue, labels, prompts, end};
    ScriptedChooser chooser;

    MissingCard() {
        QFile(noMounts).open(QIODevice::WriteOnly);
        store.offerFolderChoice(chooser, labels);
    }
};

TEST(MissingCardBox, AChosenCardFolderIsKeptAndTheStartGoesOn) {
    MissingCard m;
    std::string error;
    const QString cardFolder = m.dir.filePath(QStringLiteral("my card"));
    ASSERT_TRUE(cardsim::Card::create(cardFolder.toStdString(), &error)) << error;
    const QString notACard = labelledFolder(m.dir, QStringLiteral("photos"), "CAMERA\n");
    m.chooser.folders = {notACard, cardFolder};
    m.prompts.answers = {Prompts::Answer::ChooseFolder, Prompts::Answer::ChooseFolder};

    bool read = false;
    ASSERT_TRUE(m.store.LoadCardMessages([&] { read = true; }));
    ASSERT_TRUE(settleQueue(m.queue));
    EXPECT_TRUE(read);
    EXPECT_FALSE(m.end.ended());
    // The box came back once for the folder that is no card; each time with its designed text.
    ASSERT_EQ(m.prompts.shown.size(), 2u);
    for (const auto& box : m.prompts.shown) {
        EXPECT_EQ(box.text, QStringLiteral("ソルナートT3が装着されていません。"));
        EXPECT_EQ(box.caption, QStringLiteral("エラー"));
        EXPECT_EQ(box.buttons, Prompts::Buttons::OkChooseFolder);
    }
    // Kept under "Drives" for the next start, which finds the card without asking.
    EXPECT_EQ(QSettings(m.conf, QSettings::IniFormat).value(QStringLiteral("Drives/D")).toString(), cardFolder);
    QSettings reread(m.conf, QSettings::IniFormat);
    const SystemVolumeLabels next(&reread, m.noMounts, QString());
    EXPECT_EQ(findCardDrive(next), 'D');
}

TEST(MissingCardBox, OkOrACancelledChooserEndsAsDesigned) {
    for (const Prompts::Answer answer : {Prompts::Answer::Ok, Prompts::Answer::ChooseFolder}) {
        MissingCard m;
        m.prompts.answers = {answer};
        EXPECT_FALSE(m.store.LoadCardMessages());
        EXPECT_TRUE(m.end.ended());
        EXPECT_EQ(m.prompts.shown.size(), 1u);
        EXPECT_EQ(m.chooser.asked, answer == Prompts::Answer::ChooseFolder ? 1 : 0);
        EXPECT_FALSE(QSettings(m.conf, QSettings::IniFormat).contains(QStringLiteral("Drives/D")));
    }
}

} // namespace
