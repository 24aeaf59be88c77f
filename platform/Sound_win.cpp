/*
 * Plays one wave file, or the system's default sound when no such file exists, and blocks until it
 * ends. playToEnd and cancel may run on different threads and share one atomic flag, which is
 * never lowered again: after cancel, later plays return Silent.
 */
#include "platform/SoundPlayer.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <atomic>
#include <mmsystem.h> // after windows.h, whose types it uses

using Outcome = Sound::Outcome;

// PlaySound keeps no state of its own between plays; stopping it stops the sound that plays.
class SystemSoundPlayer final : public SoundPlayer {
public:
    Outcome playToEnd(const QString& fileName) override {
        if (cancelled_)
            return Outcome::Silent;
        const QString path = soundFileInCurrentFolder(fileName);
        if (QFileInfo(path).isFile()) {
            const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
            // Without SND_NODEFAULT Windows could sound its default in place of the file, and the
            // success would be reported as PlayedFile.
            return PlaySoundW(wide.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT)
                       ? Outcome::PlayedFile
                       : Outcome::Silent;
        }
        return PlaySoundW(reinterpret_cast<LPCWSTR>(SND_ALIAS_SYSTEMDEFAULT), nullptr,
                          SND_ALIAS_ID | SND_SYNC)
                   ? Outcome::PlayedDefault
                   : Outcome::Silent;
    }
    void cancel() override {
        // Raised before the stop, so a playToEnd that begins after the cut sound returns Silent.
        cancelled_ = true;
        PlaySoundW(nullptr, nullptr, 0);
    }

private:
    std::atomic<bool> cancelled_{false};
};

std::unique_ptr<SoundPlayer> makeSoundPlayer() {
    return std::make_unique<SystemSoundPlayer>();
}
