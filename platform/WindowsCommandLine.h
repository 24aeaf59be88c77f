#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Command lines as Windows reads them, for starting a registered program with a URL without a shell.
namespace windowscommand {

struct Launch {
    QString program;
    QStringList arguments;
    bool operator==(const Launch&) const = default;
};

// A registered command split into its program and its arguments. The program is the quoted first
// part, or, unquoted, the shortest run of blank-separated words that names an existing file (with or
// without ".exe"), as the system itself resolves it, and the first word when none does. The
// arguments follow the C runtime's rules for quotes and backslashes. Nothing for an empty command.
std::optional<Launch> splitRegisteredCommand(const QString& command,
                                             const std::function<bool(const QString&)>& fileExists);

// The registered command made ready for one URL: every "%1" or "%L" in the arguments becomes the URL,
// "%*" is dropped, and when no argument has a placeholder the URL is appended as one more argument.
std::optional<Launch> commandForUrl(const QString& registered, const QString& url,
                                    const std::function<bool(const QString&)>& fileExists);

// The arguments of a command line as the C runtime splits them.
QStringList splitArguments(QStringView text);

// One command line from a launch: the program in quotes, each argument quoted where needed so that
// the C runtime gives it back unchanged. Nothing when the program name holds a quote.
std::optional<QString> joinCommandLine(const Launch& launch);

} // namespace windowscommand
