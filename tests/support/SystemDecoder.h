#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Decodes `bytes` (ISO-2022-JP, SHIFT_JIS, CP932, ...) with the system's converter (glibc iconv),
// independently of the program's own code; a byte it refuses gives nothing.
std::optional<QString> iconvDecode(const char* encoding, const QByteArray& bytes);
