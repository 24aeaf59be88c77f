#pragma once

#include <QSettings>

// The format of the program's settings store: the system's own store (the registry) on Windows;
// elsewhere a file in the given format, registered once per process under the name the native
// format gives the file.
QSettings::Format settingsStoreFormat(QSettings::ReadFunc read, QSettings::WriteFunc write);

// Whether the store is a file the program can look at before it opens it (elsewhere than Windows,
// where the store is the registry).
bool settingsStoreIsFile();
