/*
 * Passes the questions on to Windows and keeps no mapping, so the constructor ignores its
 * arguments. A drive without a label gives an empty text, one that cannot be queried gives
 * nothing.
 */
#include "platform/VolumeLabels.h"

#include <windows.h>

SystemVolumeLabels::SystemVolumeLabels(QSettings*, const QString&, const QString&) {}

bool SystemVolumeLabels::adoptCardFolder(const QString&) { return false; }

std::optional<QString> SystemVolumeLabels::label(char letter) const {
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root, name, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return QString::fromWCharArray(name);
}

QString SystemVolumeLabels::rootPath(char letter) const { return QLatin1Char(letter) + QStringLiteral(":\\"); }
