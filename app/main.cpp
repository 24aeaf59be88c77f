#include "app/Application.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
#if !defined(_WIN32) && !defined(__APPLE__)
    // Without a display Qt would abort; say how to start the program instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("vorlix: no display. Start it on a desktop, or without one as\n"
                   "  xvfb-run -a vorlix    (a virtual display)\n"
                   "  QT_QPA_PLATFORM=offscreen vorlix    (no window shown)\n",
                   stderr);
        return 2;
    }
#endif
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vorlix"));
    QApplication::setApplicationName(QStringLiteral("Vorlix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorlix.Vorlix")); // its menu entry and icon
    installJapaneseTranslations();
    installProgramStyle();
    Application vorlix;
    if (!vorlix.start())
        return 0;
    return QApplication::exec();
}
