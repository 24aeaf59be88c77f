/*
 * Turns the command line into one of three outcomes: text printed and an exit status, a refusal
 * with status 2, or a data folder to run in. Before a display opens, the display's own options are
 * filtered out and the rest is parsed; once Qt has taken its options the line is parsed again,
 * strictly. The folder that results is then made the process's current directory, so that step has
 * to come before anything opens a data file by its bare name. The write check looks at whatever
 * directory is current when it is called, so it belongs after that step.
 */
#include "app/ProgramOptions.h"

#include "platform/Prompts.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

// The build gives the project's version; a compile outside the build (the sources' check for
// Windows) takes the current one.
#ifndef VORLIX_VERSION
#define VORLIX_VERSION "1.0"
#endif

namespace {

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and exit."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Show the version and exit."));
const QCommandLineOption kFolder(QStringList{QStringLiteral("folder")},
                                 QStringLiteral("Keep index.dat, address.dat, signature.dat and arrive3.wav "
                                                "in DIR (made when missing) instead of the current folder."),
                                 QStringLiteral("DIR"));
const QCommandLineOption kDataFolder(QStringList{QStringLiteral("data-folder")},
                                     QStringLiteral("Keep them in the user's data folder, "
                                                    "$XDG_DATA_HOME/vorlix (~/.local/share/vorlix); the "
                                                    "desktop's menu starts the program so."));

// Both parse and helpText build their parser here, so the help lists the same options that parsing
// accepts.
void setUp(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Reading station for a Japanese PC-card pager: reads the card's messages, shows them by "
                       "channel, announces new ones and forwards mail requests."));
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    parser.addOption(kFolder);
    parser.addOption(kDataFolder);
}

void printOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Returns the status instead of exiting, so parse can hand the refusal straight back to its
// caller.
int refuse(const QString& why) {
    const QByteArray bytes = QStringLiteral("vorlix: %1\nTry 'vorlix --help'.\n").arg(why).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    return 2;
}

} // namespace

// QStringLiteral needs a literal at compile time, so VORLIX_VERSION has to be defined with its
// quotes.
QString ProgramOptions::version() { return QStringLiteral(VORLIX_VERSION); }

QString ProgramOptions::helpText() {
    QCommandLineParser parser;
    setUp(parser);
    // The usage line names the program as it is installed, not the file that runs.
    QString text = parser.helpText();
    // Everything before the first line break is replaced and the break itself is kept, so the
    // description and the option list follow unchanged.
    text = QStringLiteral("Usage: vorlix [options]") + text.mid(text.indexOf(u'\n'));
    text += QStringLiteral("\nThe card is looked for on the folders of VORLIX_DRIVES or the \"Drives\" settings, "
                           "then on the mounted volumes.\nSee vorlix(1).\n");
    return text;
}

// The folder is written only when an option names one and is not cleared otherwise, so a second
// parse needs fresh options, as main gives it.
std::optional<int> ProgramOptions::parse(const QStringList& arguments, bool strict, ProgramOptions& options) {
    QCommandLineParser parser;
    setUp(parser);
    // parse() only reports failure, where process() would print and exit by itself. Options it did
    // recognise stay set after a failure, so "--help --bogus" still prints the help.
    const bool parsed = parser.parse(arguments);
    // Help and version answer whatever else is on the line, with or without a display.
    if (parser.isSet(kHelp)) {
        printOut(helpText());
        return 0;
    }
    if (parser.isSet(kVersion)) {
        printOut(QStringLiteral("vorlix %1\n").arg(version()));
        return 0;
    }
    // After a lenient failure the stray arguments are not examined: in "-unknown value" the parser
    // takes "value" for a positional argument, though it may belong to the display's option.
    if (!parsed) {
        if (strict)
            return refuse(parser.errorText());
    } else if (!parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(kFolder) && parser.isSet(kDataFolder))
        return refuse(QStringLiteral("--folder and --data-folder name two folders; give one"));
    if (parser.isSet(kFolder)) {
        options.folder = parser.value(kFolder);
        // An empty folder means the current one further on, so "--folder=" would otherwise be
        // ignored without a word.
        if (options.folder.isEmpty())
            return refuse(QStringLiteral("--folder needs a folder"));
    } else if (parser.isSet(kDataFolder)) {
        options.folder = userDataFolder();
    }
    return std::nullopt;
}

ProgramOptions::WithoutDisplayOptions ProgramOptions::withoutDisplayOptions(const QStringList& arguments) {
    // The options Qt's application and its X11 and Wayland platforms take for themselves: those
    // followed by a value, those alone, and those whose value follows an "=".
    static const QStringList withValue = {
        QStringLiteral("platform"),     QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),       QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"),            QStringLiteral("display"),
        QStringLiteral("geometry"),     QStringLiteral("title"),              QStringLiteral("icon"),
        QStringLiteral("name"),         QStringLiteral("visual"),             QStringLiteral("style"),
        QStringLiteral("stylesheet")};
    static const QStringList alone = {QStringLiteral("reverse"),     QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"),      QStringLiteral("dograb"),
                                      QStringLiteral("testability"), QStringLiteral("sync"),
                                      QStringLiteral("cmap")};
    static const QStringList attached = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                                         QStringLiteral("qmljsdebugger=")};
    // For "vorlix -platform offscreen --folder data" the result is the arguments "vorlix --folder
    // data" and the platform "offscreen".
    WithoutDisplayOptions left;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The program's name and what is not an option stay.
        if (i == 0 || !argument.startsWith(u'-')) {
            left.arguments << argument;
            continue;
        }
        const QString name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        // Names are compared whole, so "platformtheme" is not taken for "platform". The following
        // argument is dropped even if it begins with a dash. As the last argument such an option
        // has no value to take and stays on the line for parse to judge.
        if (withValue.contains(name) && i + 1 < arguments.size()) {
            if (name == u"platform")
                left.platform = arguments.at(i + 1);
            ++i;
            continue;
        }
        if (alone.contains(name) ||
            std::any_of(attached.begin(), attached.end(), [&](const QString& a) { return name.startsWith(a); }))
            continue;
        left.arguments << argument;
    }
    return left;
}

// VORLIX_HOME is used as it stands, while "/vorlix" is appended to the other two:
// XDG_DATA_HOME=/data gives /data/vorlix. A variable set to nothing counts as unset.
QString ProgramOptions::userDataFolder() {
    const QString home = qEnvironmentVariable("VORLIX_HOME");
    if (!home.isEmpty())
        return home;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/vorlix");
}

// A relative folder is resolved against the current directory, which this call changes, so a
// second call with the same relative name would look inside the first.
std::optional<QString> enterDataFolder(const QString& folder) {
    if (folder.isEmpty())
        return std::nullopt;
    const QFileInfo info(folder);
    // Tested before mkpath, which would also fail on a plain file but with a less exact reason.
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (!info.exists() && !QDir().mkpath(folder))
        return QStringLiteral("%1 cannot be made").arg(folder);
    if (!QDir::setCurrent(folder))
        return QStringLiteral("%1 cannot be entered").arg(folder);
    return std::nullopt;
}

bool currentFolderWritable() {
    // The files are saved through a temporary file beside them and a rename, so what counts is
    // whether a file can be made here; the folder's mode bits alone would not tell (a read-only
    // mount, an ACL).
    QTemporaryFile probe(QDir::current().filePath(QStringLiteral(".vorlix-write-XXXXXX")));
    // Opening creates the file under a unique name, and the destructor removes it on return, so
    // the probe leaves nothing behind.
    return probe.open();
}

void warnWhenFolderUnwritable(Prompts& prompts) {
    if (currentFolderWritable())
        return;
    // The box names the directory actually in use, since the folder option may be absent or
    // relative.
    prompts.show(QStringLiteral("フォルダ %1 に書き込めません。\nindex.dat、address.dat、signature.dat はこのフォルダに"
                                "作られず、変更は保存されません。")
                     .arg(QDir::toNativeSeparators(QDir::currentPath())),
                 QStringLiteral("Vorlix"), Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
}
