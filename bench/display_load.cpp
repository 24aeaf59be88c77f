// The program's main window over a simulated card, started as the program starts it, left to run
// for a number of seconds either at rest or with the small scrolling board open at its fastest
// speed ("Medium_Interval" 100: a tick every millisecond, 4 pixels a tick). Prints the process's
// CPU time over those seconds; bench/display_cpu.sh runs both under Xvfb and compares them.
#include "SimCardRig.h"
#include "app/ProgramLifecycle.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "displays/DisplayWindow.h"
#include "displays/DisplayWindows.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "idle") != 0 && std::strcmp(argv[1], "board") != 0)) {
        std::fprintf(stderr, "usage: display_load idle|board SECONDS\n");
        return 2;
    }
    const bool board = std::strcmp(argv[1], "board") == 0;
    const int seconds = std::atoi(argv[2]);
    QApplication app(argc, argv);

    SimCardRig card;
    card.receive({{QStringLiteral("&tanaka&明日の会議は１０時からです。資料を忘れずに。")},
                  {QStringLiteral("至急連絡ください。http://www.example.co.jp/ を見てください ")},
                  {QStringLiteral("本日の天気は晴れのち曇り、夕方から雨の予報です。傘をお持ちください。")}});
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QSettings store(work.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat);
    Settings settings(store);
    LockFileInstanceLock instance(work.filePath(QStringLiteral("vorlix.lock")));
    Channels channels(card.store, card.clock);
    MessageList messageList(channels, card.store, card.queue, card.prompts);
    frmMain window(MainServices{settings, card.clock, card.prompts, channels, messageList});
    ProgramLifecycle lifecycle({instance, card.prompts, card.end, card.card, card.queue, settings, card.store, channels,
                                messageList, window});
    if (!lifecycle.start() || !card.settle())
        return 1;
    window.show();

    // Start-up and the first paints are over before the measured time begins.
    double start = 0;
    long ticks = 0;
    QTimer::singleShot(2000, &window, [&] {
        settings.Medium_Interval = 100;
        if (board) {
            window.tbSmallBoard->trigger();
            if (DisplayWindow* shown = window.displayWindows().current())
                QObject::connect(shown->Timer1, &QTimer::timeout, shown, [&ticks] { ++ticks; });
        }
        start = cpuSeconds();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    });
    app.exec();
    const double used = cpuSeconds() - start;
    std::printf("%s %d s: %.3f s CPU (%.1f%% of one core), %ld ticks\n", argv[1], seconds, used,
                100.0 * used / seconds, ticks);
    window.displayWindows().closeAll();
    return 0;
}
