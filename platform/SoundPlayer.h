#pragma once

#include "platform/Sound.h"

#include <QDir>
#include <QString>

#include <memory>

// The system's player behind SystemSound: plays one sound to its end on the sound's thread; cancel()
// may come from any thread and cuts the sound that plays.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual Sound::Outcome playToEnd(const QString& fileName) = 0;
    virtual void cancel() = 0;
};

// The player of this system (Sound_win.cpp, Sound_posix.cpp).
std::unique_ptr<SoundPlayer> makeSoundPlayer();

// A sound file is looked for in the current folder, where the data files are.
inline QString soundFileInCurrentFolder(const QString& fileName) {
    return QDir::current().absoluteFilePath(fileName);
}
