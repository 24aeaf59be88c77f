/*
 * Moves the program's settings between a QSettings store and typed values in memory, with every
 * value kept as text. Reading goes through storedText and then leadingNumber or parseNumber, so a
 * hand-edited line such as "50 px" still yields 50; writing goes through numberText and
 * placementText, whose output those readers take back. The store is borrowed and shared by both
 * sections. Call readOptions before writeOptions, or the members' defaults replace what was
 * stored, and writePlacement before writeOptions, which does the explicit sync.
 */
#include "settings/Settings.h"

#include <QSettings>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kPagerSection = QStringLiteral("Pager");

QString storedText(const QVariant& value) {
    // The program's own store reads every value as the text of its line; a store in Qt's INI format
    // reads a bare comma list as a list, which is still one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

// The leading decimal number of a text, or nothing when it starts with none.
std::optional<double> leadingNumber(const QString& text) {
    // No exponent is read: "-12.5e3" gives -12.5, ".5" gives 0.5 and "1,5" gives 1.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QByteArray digits;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        digits += static_cast<char>(text[i++].unicode());
    bool any = false;
    // isDigit also accepts the digits of other scripts, which would not survive the cast to char;
    // the bound 0x80 keeps the ASCII ones only.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) {
        digits += static_cast<char>(text[i++].unicode());
        any = true;
    }
    if (i < text.size() && text[i] == u'.') {
        digits += '.';
        ++i;
        while (i < text.size() && text[i].unicode() < 0x80 && text[i].isDigit()) {
            digits += static_cast<char>(text[i++].unicode());
            any = true;
        }
    }
    // A lone sign or point has put characters into the buffer but is no number, so the flag
    // decides and not the buffer's length.
    if (!any)
        return std::nullopt;
    return digits.toDouble();
}

} // namespace

// Keeps a reference only: the store must outlive this object. Nothing is read until readPlacement
// or readOptions is called.
Settings::Settings(QSettings& store) : store_(store) {}

qint16 Settings::parseNumber(const QString& text) {
    const std::optional<double> value = leadingNumber(text);
    if (!value)
        return 0;
    // 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(*value); // the default rounding mode: halves to even
    // Clamped while still a double, because converting a value outside the target's range to an
    // integer is undefined: "40000" gives 32767.
    if (rounded < -32768.0)
        return -32768;
    if (rounded > 32767.0)
        return 32767;
    return static_cast<qint16>(rounded);
}

QString Settings::numberText(qint16 value) {
    // leadingNumber skips the blank, so each value reads back unchanged. SettingsFormat puts a
    // text that begins with a blank in quotes, which keeps the blank through its own trimming.
    return value >= 0 ? u' ' + QString::number(value) : QString::number(value);
}

QString Settings::placementText(float value) {
    char buffer[32];
    // Fixed notation: the shortest form would write 300000 as "3e+05", which reads back as 3.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

Settings::Placement Settings::readPlacement() const {
    Placement p;
    // A placement value that is not a number keeps its default.
    auto read = [this](const char* key, float& target) {
        const QVariant v = store_.value(kSettingsSection + u'/' + QLatin1StringView(key));
        if (!v.isValid())
            return;
        // Each of the four values falls back by itself: a broken MainTop leaves the stored
        // MainLeft in force.
        if (const std::optional<double> number = leadingNumber(storedText(v)))
            target = static_cast<float>(*number);
    };
    read("MainLeft", p.MainLeft);
    read("MainTop", p.MainTop);
    read("MainWidth", p.MainWidth);
    read("MainHeight", p.MainHeight);
    return p;
}

void Settings::writePlacement(const Placement& p) {
    store_.setValue(kSettingsSection + QStringLiteral("/MainLeft"), placementText(p.MainLeft));
    store_.setValue(kSettingsSection + QStringLiteral("/MainTop"), placementText(p.MainTop));
    store_.setValue(kSettingsSection + QStringLiteral("/MainWidth"), placementText(p.MainWidth));
    store_.setValue(kSettingsSection + QStringLiteral("/MainHeight"), placementText(p.MainHeight));
}

QString Settings::readText(const QString& key, const QString& fallback) const {
    const QVariant v = store_.value(kPagerSection + u'/' + key);
    // The fallback is for a missing key only; a key stored with an empty value gives the empty
    // text.
    return v.isValid() ? storedText(v) : fallback;
}

qint16 Settings::readNumber(const QString& key, qint16 fallback) const {
    const QVariant v = store_.value(kPagerSection + u'/' + key);
    // Unlike a placement value, a stored text without a number does not bring the fallback:
    // "Velocity=abc" gives 0, a missing Velocity 50.
    return v.isValid() ? parseNumber(storedText(v)) : fallback;
}

// The fallbacks repeat the members' initial values in the header, so change both together. Only
// MailPort and HistoryDays are held to a range here; other numbers can be anything a qint16 holds,
// and texts are not checked against a list of known words.
void Settings::readOptions() {
    Size = readText(QStringLiteral("Size"), QStringLiteral("small"));
    Color = readText(QStringLiteral("Color"), QStringLiteral("BLUE"));
    Velocity = readNumber(QStringLiteral("Velocity"), 50);
    MsgNum = readNumber(QStringLiteral("MsgNum"), 10);
    Check = readNumber(QStringLiteral("Check"), 1);
    Alarm = readNumber(QStringLiteral("Alarm"), 1);
    Medium_Interval = readNumber(QStringLiteral("Medium_Interval"), 50);
    Server = readText(QStringLiteral("Server"), QString());
    MailAddress = readText(QStringLiteral("MailAddress"), QString());
    Tavicall = readText(QStringLiteral("Tavicall"), QString());
    Signature = readNumber(QStringLiteral("Signature"), 1);
    SepalateType = readText(QStringLiteral("SepalateType"), QStringLiteral("none"));
    TimeLag = readNumber(QStringLiteral("TimeLag"), 2);
    MapType = readText(QStringLiteral("MapType"), QStringLiteral("使用しない"));
    MailRetryHours = readNumber(QStringLiteral("MailRetryHours"), 48);
    // A port outside 1 to 65535 (or no number) is the SMTP port.
    const int port = readText(QStringLiteral("MailPort"), QStringLiteral("25")).trimmed().toInt();
    // Read as text since readNumber would clamp a port above 32767. toInt wants the whole text to
    // be a number, so "587 tls" gives 0 and thus 25.
    MailPort = port >= 1 && port <= 65535 ? port : 25;
    MailSecurity = readText(QStringLiteral("MailSecurity"), QStringLiteral("none"));
    MailUser = readText(QStringLiteral("MailUser"), QString());
    WebMap = readNumber(QStringLiteral("WebMap"), 1);
    // Days a page stays in the history; 0 (and anything below) keeps every page for ever.
    HistoryDays = std::max<qint16>(0, readNumber(QStringLiteral("HistoryDays"), 0));
    Notify = readNumber(QStringLiteral("Notify"), 1);
    CloseToTray = readNumber(QStringLiteral("CloseToTray"), 0);
    // Trimmed so that a name of blanks alone counts as empty and station() turns to the host name.
    StationName = readText(QStringLiteral("StationName"), QString()).trimmed();
}

QString Settings::station() const {
    // The host name is looked up at each call and not put into StationName, so writeOptions does
    // not store it.
    return StationName.isEmpty() ? QSysInfo::machineHostName() : StationName;
}

bool Settings::writeOptions() {
    auto put = [this](const char* key, const QString& value) {
        store_.setValue(kPagerSection + u'/' + QLatin1StringView(key), value);
    };
    put("Size", Size);
    put("Color", Color);
    put("Velocity", numberText(Velocity));
    put("MsgNum", numberText(MsgNum));
    put("Check", numberText(Check));
    put("Alarm", numberText(Alarm));
    put("Medium_Interval", numberText(Medium_Interval));
    put("Server", Server);
    put("MailAddress", MailAddress);
    put("Tavicall", Tavicall);
    put("Signature", numberText(Signature));
    put("SepalateType", SepalateType);
    // Written without the leading blank of the other numbers; parseNumber reads both forms alike.
    put("TimeLag", QString::number(TimeLag));
    put("MapType", MapType);
    put("MailRetryHours", numberText(MailRetryHours));
    put("MailPort", u' ' + QString::number(MailPort));
    put("MailSecurity", MailSecurity);
    put("MailUser", MailUser);
    put("WebMap", numberText(WebMap));
    put("HistoryDays", numberText(HistoryDays));
    put("Notify", numberText(Notify));
    put("CloseToTray", numberText(CloseToTray));
    if (!StationName.isEmpty())
        put("StationName", StationName);
    // The placement written before and the options reach the store here, or the status says why not.
    store_.sync();
    // QSettings keeps the first error it met, so one from loading the store also gives false here,
    // not just a failed save.
    return store_.status() == QSettings::NoError;
}

QString Settings::storeLocation() const { return store_.fileName(); }
