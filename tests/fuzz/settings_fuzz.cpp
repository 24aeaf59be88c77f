// The settings file (Vorlix.conf elsewhere than on Windows): what a file holds for the program's
// options is written back by the program's writer and reads the same, and any value reads as a
// number without a trap.

#include "FuzzCheck.h"
#include "app/Settings.h"
#include "app/SettingsFormat.h"

#include <QBuffer>
#include <QRegularExpression>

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
    // Every option the program keeps (a plain key in a plain section, as the store names them) reads
    // back with its value. Keys that the store cannot name (an empty part, as in "\\key") are not
    // held to this: nothing in the program reads or writes them.
    static const QRegularExpression plain(QStringLiteral("^([A-Za-z0-9_]+/)?[A-Za-z0-9_]+$"));
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (plain.match(it.key()).hasMatch())
            FUZZ_CHECK(reread.value(it.key()) == it.value().toString());

    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString value = it.value().toString();
        FUZZ_CHECK(SettingsFormat::unescaped(SettingsFormat::escaped(value)) == value);
        Settings::parseNumber(value); // any text gives a number, never a trap
    }
    return 0;
}
