/*
 * Builds the path from wide characters, so no code page is involved.
 */
#include "platform/NativePath.h"

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(path.toStdWString());
}
