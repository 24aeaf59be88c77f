#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// Playing a sound, synchronously: the call returns when the sound has ended.
class Sound {
public:
    enum class Outcome {
        PlayedFile,    // the wave file played to its end
        PlayedDefault, // the file was not there; the desktop's notification sound played instead
        Silent,        // nothing could be played (no audio device, no sound to play)
    };

    virtual ~Sound() = default;

    // Plays a wave file; a name without a directory is looked for in the current directory. When the
    // file cannot be found the desktop's default notification sound plays instead. Without an audio
    // device nothing plays, and the call returns at once.
    virtual Outcome playWaveFile(const QString& fileName) = 0;
};

// The system's player: PlaySound on Windows, libcanberra elsewhere (the sound theme of the desktop
// for the default sound, the freedesktop theme's "message-new-instant"). The application builds one
// and hands it to whoever plays.
class SystemSound final : public Sound {
public:
    SystemSound();
    ~SystemSound() override;
    SystemSound(const SystemSound&) = delete;
    SystemSound& operator=(const SystemSound&) = delete;

    Outcome playWaveFile(const QString& fileName) override;

    // The sound event that stands in for a missing file.
    static inline const char* const kDefaultEvent = "message-new-instant";

private:
    class Player;
    std::unique_ptr<Player> player_;
};

// The playing time of a PCM wave file, from its header; nothing when the file is not one.
std::optional<std::chrono::milliseconds> waveDuration(const QString& path);
