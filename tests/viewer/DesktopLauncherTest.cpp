#include "QtPrinting.h"
#include "platform/SystemUrlLauncher.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A desktop of its own: a handler for web and mail URLs registered in a private XDG data folder,
// whose program writes down the arguments it was started with.
struct PrivateDesktop {
    QTemporaryDir dir;
    QString received = dir.filePath(QStringLiteral("received"));

    PrivateDesktop() {
        QDir(dir.path()).mkpath(QStringLiteral("data/applications"));
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        QDir(dir.path()).mkpath(QStringLiteral("empty"));
        const QString recorder = dir.filePath(QStringLiteral("record.sh"));
        write(recorder,
              QStringLiteral(
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"") +
                  received + QStringLiteral(".part\" && mv \"") + received + QStringLiteral(".part\" \"") +
                  received + QStringLiteral("\"\n"));
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(
            dir.filePath(QStringLiteral("data/applications/vorlix-test-handler.desktop")),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=") + recorder +
                QStringLiteral(" %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/"
                               "mailto;\n"));
        write(dir.filePath(QStringLiteral("config/mimeapps.list")),
              QStringLiteral("[Default Applications]\nx-scheme-handler/http=vorlix-test-handler.desktop\n"
                             "x-scheme-handler/https=vorlix-test-handler.desktop\n"
                             "x-scheme-handler/mailto=vorlix-test-handler.desktop\n"));
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("empty")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("empty")).toLocal8Bit());
        // A plain desktop with a display, so that the URL goes to the registered handler and no
        // particular desktop's tools are looked for.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "DESKTOP_SESSION", "BROWSER", "DISPLAY"})
            qunsetenv(name);
        qputenv("WAYLAND_DISPLAY", "vorlix-test");
    }
    static void write(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // The arguments the handler got, once it has run.
    QStringList arguments() {
        if (!QTest::qWaitFor([&] { return QFile::exists(received); }, 15000))
            return {QStringLiteral("(the handler did not run)")};
        QFile f(received);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        f.close();
        QFile::remove(received);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

TEST(DesktopLauncher, TheRegisteredHandlerGetsTheUrlAsItsOneArgument) {
    PrivateDesktop desktop;
    SystemUrlLauncher launcher;
    const QString web = QStringLiteral("http://example.com/a?x=1&y=2#top");
    ASSERT_TRUE(launcher.open(UrlLauncher::Handler::WebBrowser, QUrl(web, QUrl::StrictMode)));
    EXPECT_EQ(desktop.arguments(), (QStringList{QStringLiteral("1"), web}));
    const QString mail = QStringLiteral("mailto:yamada@example.co.jp");
    ASSERT_TRUE(launcher.open(UrlLauncher::Handler::Mailer, QUrl(mail, QUrl::StrictMode)));
    EXPECT_EQ(desktop.arguments(), (QStringList{QStringLiteral("1"), mail}));
}

} // namespace

// The desktop's URL handler needs a real display platform (the offscreen one opens no URLs): ctest
// runs this program under Xvfb with the xcb platform.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
