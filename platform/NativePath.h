#pragma once

#include <QString>

#include <filesystem>

// A path given as text, as the system's own file calls take it: the wide characters on Windows,
// the local bytes (UTF-8) elsewhere.
std::filesystem::path nativePath(const QString& path);
