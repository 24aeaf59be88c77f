/*
 * Checks that a command registered for URLs becomes a program and a list of arguments with the URL
 * whole in one of them, and that joining these into a command line and splitting it again changes
 * nothing. Questions about existing files are answered from kFiles, so the expected results do not
 * depend on what is installed on the machine.
 */
#include "platform/WindowsCommandLine.h"
#include "QtPrinting.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using windowscommand::Launch;

// Programs that are not listed here, such as rundll32.exe, are still expected to launch. The list
// matters for the unquoted path with blanks, where it helps to tell where the program ends. That
// path is listed with ".exe", but the expected program keeps the registered spelling without it.
const std::set<QString> kFiles = {
    QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe"),
    QStringLiteral("C:\\Program Files\\Mail\\mailer.exe"),
};
// Compares the whole path exactly, upper and lower case included.
bool exists(const QString& path) {
    return kFiles.count(path) > 0;
}

TEST(WindowsCommandLine, RegisteredCommandsTakeTheUrlAsOneArgument) {
    // The URL has a percent sign of its own: "%22" must come through untouched and not be read as
    // a placeholder.
    const QString url = QStringLiteral("http://example.com/a?x=1&y=%22#top");
    // The URL appears once in each expected launch. In the row with "/mailurl:%1 %*" it goes in at
    // %1, and %* adds no argument.
    const struct {
        QString registered;
        Launch launch;
    } cases[] = {
        // A placeholder in quotes, and one without.
        {QStringLiteral("\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome \"%1\""),
         {QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe"),
          {QStringLiteral("-nohome"), url}}},
        {QStringLiteral("\"C:\\Browser\\b.exe\" -osint -url %1"),
         {QStringLiteral("C:\\Browser\\b.exe"), {QStringLiteral("-osint"), QStringLiteral("-url"), url}}},
        // No placeholder: the URL is appended as one more argument.
        {QStringLiteral("\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"),
         {QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe"),
          {QStringLiteral("-nohome"), url}}},
        // Unquoted with blanks in the path: the words up to an existing file name the program.
        {QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore -nohome"),
         {QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore"),
          {QStringLiteral("-nohome"), url}}},
        {QStringLiteral("rundll32.exe url.dll,FileProtocolHandler %1"),
         {QStringLiteral("rundll32.exe"), {QStringLiteral("url.dll,FileProtocolHandler"), url}}},
        // Inside a longer argument, and with %L and %*.
        {QStringLiteral("\"C:\\Program Files\\Mail\\mailer.exe\" /mailurl:%1 %*"),
         {QStringLiteral("C:\\Program Files\\Mail\\mailer.exe"), {QStringLiteral("/mailurl:") + url}}},
        {QStringLiteral("  \"C:\\b.exe\"   \"%L\"  "), {QStringLiteral("C:\\b.exe"), {url}}},
    };
    for (const auto& c : cases) {
        const std::optional<Launch> launch = windowscommand::commandForUrl(c.registered, url, exists);
        ASSERT_TRUE(launch) << c.registered.toStdString();
        EXPECT_EQ(launch->program, c.launch.program) << c.registered.toStdString();
        EXPECT_EQ(launch->arguments, c.launch.arguments) << c.registered.toStdString();
        // The command line gives back the same arguments, the URL among them whole.
        const std::optional<QString> line = windowscommand::joinCommandLine(*launch);
        // The program is put in quotes even when it has no blanks. Skipping its length plus the
        // two quotes leaves just the arguments: for C:\b.exe that is 8 + 2 = 10 characters.
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->startsWith(u'"' + launch->program + u'"'));
        EXPECT_EQ(windowscommand::splitArguments(QStringView(*line).mid(launch->program.size() + 2)),
                  launch->arguments);
    }
    // A missing or empty registration starts nothing.
    EXPECT_FALSE(windowscommand::commandForUrl(QString(), url, exists));
    EXPECT_FALSE(windowscommand::commandForUrl(QStringLiteral("   "), url, exists));
    // An empty pair of quotes names no program, so the argument after it does not help.
    EXPECT_FALSE(windowscommand::commandForUrl(QStringLiteral("\"\" %1"), url, exists));
}

TEST(WindowsCommandLine, ArgumentsSplitAndJoinByTheRuntimeRules) {
    // Backslashes are plain characters unless a quote follows them. Before a quote, two stand for
    // one backslash and the quote keeps its meaning, while a single one makes the quote a literal
    // character. Inside quotes a doubled quote gives one quote, and a pair of quotes alone is an
    // empty argument.
    const struct {
        QString line;
        QStringList arguments;
    } cases[] = {
        {QStringLiteral("a b\tc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\"a b\" c"), {QStringLiteral("a b"), QStringLiteral("c")}},
        {QStringLiteral("a\\\\b"), {QStringLiteral("a\\\\b")}},
        {QStringLiteral("\"a\\\\\" b"), {QStringLiteral("a\\"), QStringLiteral("b")}},
        {QStringLiteral("a\\\"b"), {QStringLiteral("a\"b")}},
        {QStringLiteral("\"a\"\"b\""), {QStringLiteral("a\"b")}},
        {QStringLiteral("\"\""), {QString()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowscommand::splitArguments(c.line), c.arguments) << c.line.toStdString();
    // Arguments that need quoting come back unchanged.
    const QStringList awkward = {QStringLiteral("two words"),
                                 QStringLiteral("quote\"inside"),
                                 QStringLiteral("ends\\"),
                                 QStringLiteral("dir\\ with\\"),
                                 QString(),
                                 QStringLiteral("back\\\\\"slash")};
    // A backslash at the end of a quoted argument has to be doubled, or it would swallow the
    // closing quote, and an empty argument has to be written as a pair of quotes, or it would
    // vanish.
    const std::optional<QString> line = windowscommand::joinCommandLine({QStringLiteral("p.exe"), awkward});
    ASSERT_TRUE(line);
    // Skips "p.exe" and its two quotes, 5 + 2 = 7 characters.
    EXPECT_EQ(windowscommand::splitArguments(QStringView(*line).mid(7)), awkward);
    // A quote inside the program's name would end its quoting early, so no command line is made.
    EXPECT_FALSE(windowscommand::joinCommandLine({QStringLiteral("p\".exe"), {}}));
}

} // namespace
