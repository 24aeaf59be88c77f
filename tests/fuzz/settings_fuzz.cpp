// The settings file (Vorlix.conf elsewhere than on Windows): a file that reads is written back by the
// program's writer and reads the same, and any value reads as a number without a trap.

#include "FuzzCheck.h"
#include "settings/Settings.h"
#include "settings/SettingsFormat.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    QSettings::SettingsMap map;
    if (!SettingsFormat::read(file, map))
        return 0;

    QByteArray written;
    QBuffer out(&written);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly));
    FUZZ_CHECK(SettingsFormat::write(out, map));
    out.close();
    QBuffer again(&written);
    FUZZ_CHECK(again.open(QIODevice::ReadOnly));
    QSettings::SettingsMap reread;
    FUZZ_CHECK(SettingsFormat::read(again, reread));
    FUZZ_CHECK(reread == map);

    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString value = it.value().toString();
        FUZZ_CHECK(SettingsFormat::unescaped(SettingsFormat::escaped(value)) == value);
        Settings::parseNumber(value); // any text gives a number, never a trap
    }
    return 0;
}
