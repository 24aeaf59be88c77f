/*
 * Checks how long a wave file is said to play and how the player reports the end of a sound. The
 * files are built in memory as silence of a chosen length and written to temporary folders, so the
 * expected times are known exactly. The playing tests depend on the ALSA configuration named in
 * the environment: one with a null device, one with no device. Each play reports its outcome
 * through a callback from the event loop, so a test has to run a loop until the callback has come.
 */
#include "platform/Sound.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A PCM wave file of silence; `extra` chunks go between "fmt " and "data".
QByteArray waveImage(int milliseconds, quint32 rate = 8000, quint16 channels = 1,
                     const QByteArray& extra = {}) {
    // Samples are 16 bits wide, so a frame takes two bytes for each channel.
    const quint16 block = channels * 2;
    // Multiplied before dividing, so parts of a second are kept: 500 ms at 8000 Hz mono gives 8000
    // * 2 * 500 / 1000 = 8000 bytes.
    const quint32 dataSize = rate * block * static_cast<quint32>(milliseconds) / 1000;
    // Format 1 is PCM. The fields add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, the chunk size
    // written in front of them.
    QByteArray fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(16);
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt + extra + "data" + le32(dataSize) +
                      QByteArray(static_cast<qsizetype>(dataSize), '\0');
    // The RIFF size leaves out its own eight bytes of tag and length, so it is the size of the
    // body alone.
    return "RIFF" + le32(static_cast<quint32>(body.size())) + body;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The "LIST" chunk declares 3 bytes but occupies 4, as RIFF pads odd chunks; a reader that ignores
// the padding would miss "data" by one byte. The image cut to 30 bytes ends 10 bytes into the
// 16-byte format chunk, so no duration can be found.
TEST(WaveDuration, ReadsThePlayingTimeFromTheHeader) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray image;
        std::optional<std::chrono::milliseconds> duration;
    } cases[] = {
        {"mono", waveImage(500), std::chrono::milliseconds(500)},
        {"stereo 22050", waveImage(1200, 22050, 2), std::chrono::milliseconds(1200)},
        {"a list chunk of odd size first", waveImage(250, 8000, 1, "LIST" + le32(3) + QByteArray("abc\0", 4)),
         std::chrono::milliseconds(250)},
        {"not a wave", QByteArray("OggS") + QByteArray(60, 'x'), std::nullopt},
        {"cut short", waveImage(500).left(30), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + u".wav");
        ASSERT_TRUE(write(path, c.image));
        EXPECT_EQ(waveDuration(path), c.duration) << c.name;
    }
    EXPECT_EQ(waveDuration(dir.filePath(QStringLiteral("absent.wav"))), std::nullopt);
}

// Each scenario runs with its own ALSA configuration (see CMakeLists.txt); run by hand without it,
// the scenario is skipped.
bool alsaConfigured(const char* configName) {
    // Only the end of the path is compared, so the configuration may lie in any folder; an unset
    // variable does not match.
    return qEnvironmentVariable("ALSA_CONFIG_PATH").endsWith(QLatin1StringView(configName));
}

bool defaultThemeSoundInstalled() {
    return QFile::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/message-new-instant.oga"));
}

// Plays through the player and waits in the event loop for the sound's end; nothing when it does
// not come within 20 seconds.
std::optional<Sound::Outcome> playToEnd(Sound& sound, const QString& fileName) {
    QObject context;
    std::optional<Sound::Outcome> outcome;
    QEventLoop loop;
    sound.playWaveFile(fileName, &context, [&](Sound::Outcome o) {
        outcome = o;
        loop.quit();
    });
    // Bound to the loop, so the timer cannot reach it once this function has returned.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // A quit before exec() has no effect, so if the outcome were already in, entering the loop
    // would wait the full 20 seconds.
    if (!outcome)
        loop.exec();
    return outcome;
}

// Runs a play in a test's own current directory.
struct InDirectory {
    // The folder is made and the old one noted before the constructor body moves; the destructor
    // moves back before the folder is removed.
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    InDirectory() { QDir::setCurrent(dir.path()); }
    ~InDirectory() { QDir::setCurrent(before); }
};

TEST(SoundOnNullDevice, PlaysTheFileFromTheCurrentDirectoryOrElseTheDefaultSound) {
    if (!alsaConfigured("null-asound.conf"))
        GTEST_SKIP() << "needs ALSA_CONFIG_PATH=null-asound.conf";
    InDirectory here;
    ASSERT_TRUE(write(here.dir.filePath(QStringLiteral("arrive3.wav")), waveImage(300)));
    SystemSound sound;
    EXPECT_EQ(playToEnd(sound, QStringLiteral("arrive3.wav")), Sound::Outcome::PlayedFile);
    // The same player plays again.
    EXPECT_EQ(playToEnd(sound, QStringLiteral("arrive3.wav")), Sound::Outcome::PlayedFile);
    // The fallback can be expected only where the theme's sound file exists, so other machines
    // check just the first two plays.
    if (defaultThemeSoundInstalled()) {
        EXPECT_EQ(playToEnd(sound, QStringLiteral("missing.wav")), Sound::Outcome::PlayedDefault);
    }
}

// The first sound lasts 400 ms and the second 50 ms. Played together, the short one would end
// first, so the order of the names shows that they took turns.
TEST(SoundOnNullDevice, SoundsAskedInARowEndInTurn) {
    if (!alsaConfigured("null-asound.conf"))
        GTEST_SKIP() << "needs ALSA_CONFIG_PATH=null-asound.conf";
    InDirectory here;
    ASSERT_TRUE(write(here.dir.filePath(QStringLiteral("long.wav")), waveImage(400)));
    ASSERT_TRUE(write(here.dir.filePath(QStringLiteral("short.wav")), waveImage(50)));
    SystemSound sound;
    QObject context;
    std::vector<QString> ended;
    QEventLoop loop;
    for (const QString& name : {QStringLiteral("long.wav"), QStringLiteral("short.wav")})
        sound.playWaveFile(name, &context, [&, name](Sound::Outcome o) {
            // The name is captured by value, since the loop variable is gone by the time the
            // callback runs.
            ended.push_back(name + (o == Sound::Outcome::PlayedFile ? u" played" : u" silent"));
            if (ended.size() == 2)
                loop.quit();
        });
    EXPECT_TRUE(ended.empty()); // neither end is reported inside the call
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ended,
              (std::vector<QString>{QStringLiteral("long.wav played"), QStringLiteral("short.wav played")}));
}

// A present and a missing file must both end as Silent. A callback that never came would leave the
// outcome empty and fail the comparison.
TEST(SoundWithoutDevice, IsSilentAndReturns) {
    if (!alsaConfigured("no-device-asound.conf"))
        GTEST_SKIP() << "needs ALSA_CONFIG_PATH=no-device-asound.conf";
    InDirectory here;
    ASSERT_TRUE(write(here.dir.filePath(QStringLiteral("arrive3.wav")), waveImage(300)));
    SystemSound sound;
    EXPECT_EQ(playToEnd(sound, QStringLiteral("arrive3.wav")), Sound::Outcome::Silent);
    EXPECT_EQ(playToEnd(sound, QStringLiteral("missing.wav")), Sound::Outcome::Silent);
}

} // namespace
