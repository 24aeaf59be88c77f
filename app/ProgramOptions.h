#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The program's command line: --help and --version (English, on standard output, as the manual page),
// and the folder of the data files (index.dat, address.dat, signature.dat, arrive3.wav).
struct ProgramOptions {
    // The folder given by --folder or --data-folder; empty: the current folder, as started.
    QString folder;

    // Parses the arguments (the program's name first). `strict` refuses options it does not know;
    // otherwise they are let through, as before a display opens, for the display may take an option
    // withoutDisplayOptions does not name. Prints help or version and returns the exit status when the
    // program ends here (0 for --help and --version, 2 for arguments it cannot use), nothing when it
    // runs.
    static std::optional<int> parse(const QStringList& arguments, bool strict, ProgramOptions& options);

    // The user's data folder, the one the desktop's menu starts the program in: $VORLIX_HOME, else
    // $XDG_DATA_HOME/vorlix, else ~/.local/share/vorlix.
    static QString userDataFolder();

    // The program's version, "1.0".
    static QString version();

    // The help text, as --help prints it.
    static QString helpText();

    // The command line less the display's own options (Qt's: -platform NAME, -display HOST:N,
    // -style NAME, -reverse, ...; with one dash or two), which the display takes off it when it opens,
    // and the platform that -platform names (empty when none is named).
    struct WithoutDisplayOptions {
        QStringList arguments;
        QString platform;
    };
    static WithoutDisplayOptions withoutDisplayOptions(const QStringList& arguments);
};

// The folder of the data files, made current for the run: the files are named without a folder
// everywhere. A folder that is missing is made. Nothing when it can be used; otherwise why not, for
// standard error.
std::optional<QString> enterDataFolder(const QString& folder);

// Whether the program can create and replace its data files in the current folder.
bool currentFolderWritable();

class Prompts;
// At start: a current folder where the data files cannot be made is said in one box naming it; the
// program then goes on without the files it cannot create.
void warnWhenFolderUnwritable(Prompts& prompts);
