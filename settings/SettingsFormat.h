#pragma once

#include <QSettings>

#include <QTemporaryDir>

#include <memory>

class QIODevice;

// The file format of the settings store. On Windows the store is the registry. Elsewhere it is an
// INI file, "Vorlix.conf", which differs from Qt's own INI format in two ways that matter to a user:
// - a value is the text of its line: "Server=a,b", written by hand without quotes, is the text
//   "a,b" (Qt would read a list of two and write back "a, b");
// - a save is checked before it replaces the file: a full disk leaves the old file whole and the
//   store's status says the save failed (Qt 6.4 commits a file whose last write failed).
// Quotes and backslash escapes are read as Qt writes them, so a file Qt wrote reads the same.
class SettingsFormat final {
public:
    // The format to open the program's store in.
    static QSettings::Format format();

    // The most of the settings file that is read: a few KB are what the program writes.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // The program's own store (application and organisation "Vorlix"). Elsewhere than Windows its
    // file is opened only when it is a regular file (not a link, a FIFO whose open would hold the
    // start for ever, a device, a folder) of at most kMaxFileBytes, or when there is none. Otherwise
    // the program starts with the defaults, says so in one line on stderr, and keeps its settings
    // for the run in a file of `standIn`, a temporary folder: nothing is written where the file is.
    static std::unique_ptr<QSettings> openProgramStore(std::unique_ptr<QTemporaryDir>& standIn);
    // Where the program's store keeps its file elsewhere than Windows.
    static QString programStorePath();

    // The INI file's reader and writer, as the store calls them.
    static bool read(QIODevice& device, QSettings::SettingsMap& map);
    static bool write(QIODevice& device, const QSettings::SettingsMap& map);

    // One value in its stored form and back.
    static QString unescaped(QStringView stored);
    static QString escaped(const QString& text);
};
