#include "platform/WindowsCommandLine.h"

namespace windowscommand {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString quoted(const QString& argument) {
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        if (isBlank(c) || c == u'"' || c == u'\n' || c == u'\v')
            plain = false;
    if (plain)
        return argument;
    QString out(u'"');
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; others stand as they are.
        out += QString(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out += QString(2 * backslashes, u'\\'); // before the closing quote
    out += u'"';
    return out;
}

} // namespace

QStringList splitArguments(QStringView text) {
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            return arguments;
        QString argument;
        bool inQuotes = false;
        while (i < n) {
            const QChar c = text[i];
            if (c == u'\\') {
                qsizetype k = 0;
                while (i < n && text[i] == u'\\') {
                    ++k;
                    ++i;
                }
                if (i < n && text[i] == u'"') {
                    // 2n backslashes and a quote: n backslashes, and the quote opens or closes;
                    // 2n + 1: n backslashes and a literal quote.
                    argument += QString(k / 2, u'\\');
                    if (k % 2 == 1) {
                        argument += u'"';
                        ++i;
                    }
                } else {
                    argument += QString(k, u'\\');
                }
            } else if (c == u'"') {
                if (inQuotes && i + 1 < n && text[i + 1] == u'"') {
                    argument += u'"'; // a doubled quote inside quotes is one literal quote
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
            } else if (isBlank(c) && !inQuotes) {
                break;
            } else {
                argument += c;
                ++i;
            }
        }
        arguments << argument;
    }
}

std::optional<Launch> splitRegisteredCommand(const QString& command,
                                             const std::function<bool(const QString&)>& fileExists) {
    const QString text = command.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    Launch launch;
    qsizetype rest = 0;
    if (text.startsWith(u'"')) {
        // The program name is quoted: it runs to the next quote, backslashes and all.
        const qsizetype close = text.indexOf(u'"', 1);
        launch.program = close < 0 ? text.mid(1) : text.mid(1, close - 1);
        rest = close < 0 ? text.size() : close + 1;
    } else {
        qsizetype end = 0;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        qsizetype chosen = end;
        // An unquoted name with blanks in it ("C:\Program Files\...") is the first run of words
        // that names a file.
        for (qsizetype candidate = end; candidate <= text.size();) {
            const QString name = text.left(candidate);
            if (fileExists(name) || fileExists(name + QStringLiteral(".exe"))) {
                chosen = candidate;
                break;
            }
            if (candidate == text.size())
                break;
            ++candidate;
            while (candidate < text.size() && !isBlank(text[candidate]))
                ++candidate;
        }
        launch.program = text.left(chosen);
        rest = chosen;
    }
    if (launch.program.isEmpty())
        return std::nullopt;
    launch.arguments = splitArguments(QStringView(text).mid(rest));
    return launch;
}

std::optional<Launch> commandForUrl(const QString& registered, const QString& url,
                                    const std::function<bool(const QString&)>& fileExists) {
    std::optional<Launch> launch = splitRegisteredCommand(registered, fileExists);
    if (!launch)
        return std::nullopt;
    bool placed = false;
    QStringList arguments;
    for (const QString& argument : launch->arguments) {
        if (argument == u"%*")
            continue;
        // One pass over the registered argument: the URL is put in, and what it holds itself is not
        // looked at again.
        QString filled;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar next = i + 1 < argument.size() ? argument[i + 1] : QChar();
            if (argument[i] == u'%' && (next == u'1' || next == u'L' || next == u'l')) {
                filled += url;
                placed = true;
                ++i;
            } else {
                filled += argument[i];
            }
        }
        arguments << filled;
    }
    if (!placed)
        arguments << url;
    launch->arguments = arguments;
    return launch;
}

std::optional<QString> joinCommandLine(const Launch& launch) {
    if (launch.program.isEmpty() || launch.program.contains(u'"'))
        return std::nullopt;
    QString line = u'"' + launch.program + u'"';
    for (const QString& argument : launch.arguments)
        line += u' ' + quoted(argument);
    return line;
}

} // namespace windowscommand
