/*
 * Selects Qt's native format, the registry here, and ignores both callbacks.
 */
#include "platform/SettingsStoreFormat.h"

QSettings::Format settingsStoreFormat(QSettings::ReadFunc, QSettings::WriteFunc) {
    return QSettings::NativeFormat;
}

bool settingsStoreIsFile() {
    return false;
}
