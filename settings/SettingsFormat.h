#pragma once

#include <QSettings>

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

    // The INI file's reader and writer, as the store calls them.
    static bool read(QIODevice& device, QSettings::SettingsMap& map);
    static bool write(QIODevice& device, const QSettings::SettingsMap& map);

    // One value in its stored form and back.
    static QString unescaped(QStringView stored);
    static QString escaped(const QString& text);
};
