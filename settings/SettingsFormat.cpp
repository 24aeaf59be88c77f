#include "settings/SettingsFormat.h"

#include "platform/DataFile.h"
#include "platform/Logging.h"
#include "platform/SettingsStoreFormat.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmedBlanks(QStringView s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Keys are stored with '\' where the store's key has '/' below the section, as Qt stores them.
QString storedKey(QStringView key) {
    QString s = key.toString();
    s.replace(u'/', u'\\');
    return s;
}

// A key that write() puts back where read() finds it: every part between slashes is non-empty,
// without blanks around it, holds no "=", backslash or line end, and does not begin as a comment or a section
// line would; and the section
// of a key below one is not "General", which stands for no section, and holds no "]".
bool isWritableKey(QStringView key) {
    const QList<QStringView> parts = key.split(u'/');
    for (QStringView part : parts) {
        if (part.isEmpty() || trimmedBlanks(part).size() != part.size() || part.front() == u'[' ||
            part.front() == u';' || part.front() == u'#' || part.contains(u'=') || part.contains(u'\\') || part.contains(u'\r') ||
            part.contains(u'\n'))
            return false;
    }
    return parts.size() == 1 ||
           (parts.front().compare(u"General", Qt::CaseInsensitive) != 0 && !parts.front().contains(u']'));
}

} // namespace

QSettings::Format SettingsFormat::format() {
    return settingsStoreFormat(&SettingsFormat::read, &SettingsFormat::write);
}

QString SettingsFormat::programStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vorlix/Vorlix.conf");
}

std::unique_ptr<QSettings> SettingsFormat::openProgramStore(std::unique_ptr<QTemporaryDir>& standIn) {
    const auto programStore = [] {
        return std::make_unique<QSettings>(format(), QSettings::UserScope, QStringLiteral("Vorlix"),
                                           QStringLiteral("Vorlix"));
    };
    if (!settingsStoreIsFile())
        return programStore(); // the registry: no file to look at
    const QString path = programStorePath();
    const regularfile::Kind kind = kindOfPath(path);
    QString why;
    if (kind == regularfile::Kind::Link || kind == regularfile::Kind::Other) {
        // Looked at through the open itself, which neither follows a link nor waits on a FIFO.
        why = unreadableText(path, readDataFile(path, kMaxFileBytes).outcome, kMaxFileBytes);
    } else if (kind == regularfile::Kind::Regular && QFileInfo(path).size() > kMaxFileBytes) {
        why = path + QStringLiteral(": larger than %1 bytes").arg(kMaxFileBytes);
    }
    if (why.isEmpty())
        return programStore();
    qCWarning(lcSettings).noquote() << why + QStringLiteral(": not read; the program starts with the default "
                                                          "settings and does not store them at exit");
    standIn = std::make_unique<QTemporaryDir>();
    return std::make_unique<QSettings>(standIn->filePath(QStringLiteral("Vorlix.conf")), format());
}

QString SettingsFormat::unescaped(QStringView stored) {
    const QStringView s = trimmedBlanks(stored);
    QString text;
    text.reserve(s.size());
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (c != u'\\' || i + 1 == s.size()) {
            text += c;
            continue;
        }
        const QChar e = s[++i];
        switch (e.unicode()) {
        case u'a':
            text += u'\a';
            break;
        case u'b':
            text += u'\b';
            break;
        case u'f':
            text += u'\f';
            break;
        case u'n':
            text += u'\n';
            break;
        case u'r':
            text += u'\r';
            break;
        case u't':
            text += u'\t';
            break;
        case u'v':
            text += u'\v';
            break;
        case u'"':
        case u'\'':
        case u'?':
        case u'\\':
            text += e;
            break;
        case u'x': {
            // Up to four hex digits: one UTF-16 unit.
            int value = 0, digits = 0;
            while (digits < 4 && i + 1 < s.size() && hexValue(s[i + 1]) >= 0) {
                value = value * 16 + hexValue(s[++i]);
                ++digits;
            }
            if (digits == 0)
                text += QStringLiteral("\\x");
            else
                text += QChar(static_cast<char16_t>(value));
            break;
        }
        case u'0': {
            int value = 0, digits = 0;
            while (digits < 3 && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'7') {
                value = value * 8 + (s[++i].unicode() - u'0');
                ++digits;
            }
            text += QChar(static_cast<char16_t>(value));
            break;
        }
        default:
            // Not an escape: the backslash is part of the text.
            text += u'\\';
            text += e;
        }
    }
    return text;
}

QString SettingsFormat::escaped(const QString& text) {
    // Quoted where the line would otherwise read differently or where Qt's own reader would split
    // it, so that the file reads the same in both.
    bool quote = !text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()));
    QString out;
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u',':
        case u';':
        case u'=':
            quote = true;
            out += c;
            break;
        default:
            // A lone surrogate (from a hand-written escape) has no UTF-8 form: it stays an escape.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
                out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return quote ? u'"' + out + u'"' : out;
}

bool SettingsFormat::read(QIODevice& device, QSettings::SettingsMap& map) {
    // At most the bound: a file that grew past it since it was looked at is not read.
    const QByteArray bytes = device.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return false;
    const QString all = QString::fromUtf8(bytes);
    QString section;
    for (QStringView line : QStringView(all).split(u'\n')) {
        line = trimmedBlanks(line.endsWith(u'\r') ? line.chopped(1) : line);
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            section = trimmedBlanks(line.sliced(1, (close < 0 ? line.size() : close) - 1)).toString();
            if (section.compare(u"General", Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue; // not a key line: skipped, as Qt skips it
        QString key = trimmedBlanks(line.first(equals)).toString();
        key.replace(u'\\', u'/');
        if (key.isEmpty())
            continue;
        key = section.isEmpty() ? key : section + u'/' + key;
        if (!isWritableKey(key))
            continue; // a key the store could not name or write back: skipped like a line that is not one
        map.insert(key, unescaped(line.sliced(equals + 1)));
    }
    return true;
}

bool SettingsFormat::write(QIODevice& device, const QSettings::SettingsMap& map) {
    QString text;
    QString section;
    bool first = true;
    // The map is ordered by key, so the keys of a section come together.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString& key = it.key();
        const qsizetype slash = key.indexOf(u'/');
        const QString keySection = slash < 0 ? QStringLiteral("General") : key.first(slash);
        if (first || keySection != section) {
            if (!first)
                text += u'\n';
            text += u'[' + keySection + QStringLiteral("]\n");
            section = keySection;
            first = false;
        }
        const QVariant& value = it.value();
        const QString valueText =
            value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
        text += storedKey(slash < 0 ? QStringView(key) : QStringView(key).sliced(slash + 1)) + u'=' +
                escaped(valueText) + u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    if (device.write(bytes) != bytes.size())
        return false;
    // The store writes through a save file that keeps small writes in its buffer: push them out now,
    // so that a full disk fails here, before the file is replaced, and not silently in the commit.
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->flush() && file->error() == QFileDevice::NoError;
    return true;
}
