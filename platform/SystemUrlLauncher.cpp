/*
 * Opens a URL in the desktop's own program. On Windows the registered command is turned into a
 * launch and then a command line, and if either step yields nothing no process starts; elsewhere
 * Qt does the work.
 */
#include "platform/SystemUrlLauncher.h"

#ifdef _WIN32
#include "platform/WinLaunch.h"
#include "platform/WindowsCommandLine.h"
#else
#include <QDesktopServices>
#endif

bool SystemUrlLauncher::open(Handler handler, const QUrl& url) {
#ifdef _WIN32
    const std::wstring key =
        handler == Handler::WebBrowser ? L"htmlfile\\shell\\open\\command" : L"mailto\\shell\\open\\command";
    const QString registered = QString::fromStdWString(winlaunch::registeredCommand(key));
    const auto exists = [](const QString& path) { return winlaunch::fileExists(path.toStdWString()); };
    // Full encoding writes a space as %20, so the URL brings no blank that could split it into two
    // arguments.
    const std::optional<windowscommand::Launch> launch =
        windowscommand::commandForUrl(registered, url.toString(QUrl::FullyEncoded), exists);
    if (!launch)
        return false;
    const std::optional<QString> line = windowscommand::joinCommandLine(*launch);
    return line && winlaunch::startProcess(line->toStdWString());
#else
    // The desktop's handler for the URL's scheme receives the encoded URL as its one argument.
    Q_UNUSED(handler);
    return QDesktopServices::openUrl(url);
#endif
}
