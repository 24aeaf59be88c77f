#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// Playing a sound without waiting for it: the call returns at once and the caller learns of the
// sound's end through a callback, so the window thread (the mail session, the outbox, the card's
// results) goes on while it sounds.
class Sound {
public:
    enum class Outcome {
        PlayedFile,    // the wave file played to its end
        PlayedDefault, // the file was not there; the desktop's notification sound played instead
        Silent,        // nothing could be played (no audio device, no sound to play)
    };
    using Ended = std::function<void(Outcome)>;

    virtual ~Sound() = default;

    // Plays a wave file; a name without a directory is looked for in the current directory. When the
    // file cannot be found the desktop's default notification sound plays instead. `ended` runs when
    // the sound has ended (at once when there is no audio device), on the thread that asked, from its
    // event loop, never inside this call, and not at all once `context` (an object of that thread) is
    // gone. Sounds asked for one after the other play one after the other and end in that order.
    virtual void playWaveFile(const QString& fileName, QObject* context, Ended ended) = 0;
};

// The system's player: PlaySound on Windows, libcanberra elsewhere (the sound theme of the desktop
// for the default sound, the freedesktop theme's "message-new-instant"), on a thread of its own that
// waits for each sound's end. The sound library is set up at the first sound, not before. The
// application builds one and hands it to whoever plays; its end cuts a sound that is still playing.
class SoundPlayer;

class SystemSound final : public Sound {
public:
    SystemSound();
    ~SystemSound() override;
    SystemSound(const SystemSound&) = delete;
    SystemSound& operator=(const SystemSound&) = delete;

    void playWaveFile(const QString& fileName, QObject* context, Ended ended) override;

    // The sound event that stands in for a missing file.
    static inline const char* const kDefaultEvent = "message-new-instant";

private:
    struct Waiting {
        QPointer<QObject> context;
        Ended ended;
    };
    void report(quint64 ticket, Outcome outcome);

    std::unique_ptr<SoundPlayer> player_;
    QThread thread_;
    QObject* onThread_; // what the sound's thread runs is posted to it
    QObject replies_;   // the ends reach the constructing thread through it
    std::map<quint64, Waiting> waiting_;
    quint64 nextTicket_ = 1;
};

// The playing time of a PCM wave file, from its header; nothing when the file is not one.
std::optional<std::chrono::milliseconds> waveDuration(const QString& path);
