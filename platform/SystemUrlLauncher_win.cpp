/*
 * Looks up the command registered for the handler, fits the URL into it and starts the resulting
 * line. An empty result from either windowscommand step returns false before a process starts.
 */
#include "platform/SystemUrlLauncher.h"

#include "platform/WinLaunch.h"
#include "platform/WindowsCommandLine.h"

bool SystemUrlLauncher::open(Handler handler, const QUrl& url) {
    const std::wstring key =
        handler == Handler::WebBrowser ? L"htmlfile\\shell\\open\\command" : L"mailto\\shell\\open\\command";
    const QString registered = QString::fromStdWString(winlaunch::registeredCommand(key));
    const auto exists = [](const QString& path) { return winlaunch::fileExists(path.toStdWString()); };
    const std::optional<windowscommand::Launch> launch =
        windowscommand::commandForUrl(registered, url.toString(QUrl::FullyEncoded), exists);
    if (!launch)
        return false;
    const std::optional<QString> line = windowscommand::joinCommandLine(*launch);
    // The && tests the optional first, so it is not dereferenced when joining failed.
    return line && winlaunch::startProcess(line->toStdWString());
}
