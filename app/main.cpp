#include "app/Application.h"
#include "app/ProgramOptions.h"
#include "history/HistoryImport.h"
#include "platform/DisplayCheck.h"
#include "platform/InstanceLock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

// `vorlix --import-history MESSAGE.DAT...`: adds old card files to the history and ends, without a
// window. It takes the program's lock, so it never writes the archive while the program runs.
int importHistory(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlix"));
    QCoreApplication::setApplicationName(QStringLiteral("Vorlix"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList files = QCoreApplication::arguments().mid(2);
    if (files.isEmpty()) {
        err << "usage: vorlix --import-history MESSAGE.DAT...\n";
        return 2;
    }
    LockFileInstanceLock lock;
    if (!lock.acquire()) {
        err << "vorlix: Vorlix is running; close it, then import\n";
        return 1;
    }
    return importHistoryFiles(defaultHistoryPath(), files, out, err);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && qstrcmp(argv[1], "--import-history") == 0)
        return importHistory(argc, argv);
    // --help and --version answer before anything needs a display, and so does an option the program
    // does not know when there is no display to open. The display's own options are taken off first:
    // Qt's -reverse is not -v, nor its -platformtheme -h.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const ProgramOptions::WithoutDisplayOptions own = ProgramOptions::withoutDisplayOptions(given);
    // A platform named on the command line is a display asked for, as one named in the environment.
    const bool display = !noDisplay() || !own.platform.isEmpty();
    ProgramOptions options;
    if (const std::optional<int> status = ProgramOptions::parse(own.arguments, !display, options))
        return *status;
    // Without a display Qt would abort; say how to start the program instead.
    if (!display) {
        std::fputs("vorlix: no display. Start it on a desktop, or without one as\n"
                   "  xvfb-run -a vorlix    (a virtual display)\n"
                   "  QT_QPA_PLATFORM=offscreen vorlix    (no window shown)\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    // The display's own options are gone now; what is left must be the program's.
    options = {};
    if (const std::optional<int> status = ProgramOptions::parse(QCoreApplication::arguments(), true, options))
        return *status;
    if (const std::optional<QString> why = enterDataFolder(options.folder)) {
        std::fprintf(stderr, "vorlix: %s\n", qPrintable(*why));
        return 2;
    }
    QApplication::setOrganizationName(QStringLiteral("Vorlix"));
    QApplication::setApplicationName(QStringLiteral("Vorlix"));
    QApplication::setApplicationVersion(ProgramOptions::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorlix.Vorlix")); // its menu entry and icon
    installJapaneseTranslations();
    installProgramStyle();
    Application vorlix;
    if (!vorlix.start())
        return 0;
    return QApplication::exec();
}
