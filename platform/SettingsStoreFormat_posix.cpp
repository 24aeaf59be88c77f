#include "platform/SettingsStoreFormat.h"

QSettings::Format settingsStoreFormat(QSettings::ReadFunc read, QSettings::WriteFunc write) {
    // Registered once per process; the store's file keeps the name the native format gives it.
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("conf"), read, write);
    return registered;
}

bool settingsStoreIsFile() {
    return true;
}
