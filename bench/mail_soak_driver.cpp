// The program's mail forwarding without its windows, for bench/mail_soak.py: the simulated card
// mapped as drive D, the new-message check run every 100 ms, and the forwarder with its outbox and
// ledger, on a clock that runs 60 times faster than real time so that retry intervals of minutes
// pass in seconds. The soak kills this process with SIGKILL and starts it again over the same
// folders.
//
// The outbox and the ledger are written through a saver that fails, as a full disk does, while the
// file DATA_FOLDER/fail-writes exists, and pauses SOAK_SAVE_PAUSE_MS (default 5) inside every save,
// before the file is replaced, so that a kill often lands in a save.
//
//   mail_soak_driver CARD_FOLDER DATA_FOLDER OUTBOX_FOLDER SMTP_PORT
#include "FolderVolumeLabels.h"
#include "NoSound.h"
#include "app/NewMessageCheck.h"
#include "card/CardCommandQueue.h"
#include "card/CardConnection.h"
#include "mail/MailForwarder.h"
#include "platform/Clock.h"
#include "platform/FileSaver.h"
#include "platform/Notices.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "platform/SystemCardDevice.h"
#include "settings/Settings.h"
#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

constexpr int kSpeed = 60;

class FastClock final : public Clock {
public:
    FastClock() : start_(QDateTime::currentDateTime()) { elapsed_.start(); }
    QDateTime now() const override { return start_.addMSecs(elapsed_.elapsed() * kSpeed); }
    void sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d / kSpeed); }

private:
    QDateTime start_;
    QElapsedTimer elapsed_;
};

struct StderrPrompts final : Prompts {
    Answer show(const QString& text, const QString&, Icon, Buttons) override {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        return Answer::Ok;
    }
};
struct StderrNotices final : Notices {
    void notify(const QString& text, const QString&, Prompts::Icon) override {
        std::fprintf(stderr, "notice: %s\n", text.toUtf8().constData());
    }
};
class SoakSaver final : public FileSaver {
public:
    SoakSaver(QString failFlag, int pauseMs) : failFlag_(std::move(failFlag)), pauseMs_(pauseMs) {}
    Result save(const QString& path, const QByteArray& bytes) override {
        if (QFile::exists(failFlag_))
            return {false, QStringLiteral("No space left on device (injected)")};
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
        return system().save(path, bytes);
    }
    Result remove(const QString& path) override {
        if (QFile::exists(failFlag_))
            return {false, QStringLiteral("Input/output error (injected)")};
        return system().remove(path);
    }
    Result move(const QString& from, const QString& to) override {
        if (QFile::exists(failFlag_))
            return {false, QStringLiteral("No space left on device (injected)")};
        return system().move(from, to);
    }

private:
    QString failFlag_;
    int pauseMs_;
};

struct ExitProgramEnd final : ProgramEnd {
    void endNow() override { std::exit(3); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: mail_soak_driver CARD_FOLDER DATA_FOLDER OUTBOX_FOLDER SMTP_PORT\n", stderr);
        return 2;
    }
    QSettings options(args[2] + QStringLiteral("/Vorlix.conf"), QSettings::IniFormat);
    Settings settings(options);
    settings.Server = QStringLiteral("127.0.0.1");
    settings.MailAddress = QStringLiteral("station@soak.test");
    settings.Signature = 0;
    settings.Alarm = 0;
    FolderVolumeLabels drives;
    drives.map('D', args[1]);
    SystemCardDevice device(drives);
    FastClock clock;
    CardConnection card(device, clock);
    CardCommandQueue queue(card);
    StderrPrompts prompts;
    StderrNotices notices;
    ExitProgramEnd end;
    MessageStore store(queue, drives, prompts, end);
    MailDelivery delivery;
    delivery.port = static_cast<quint16>(args[4].toUInt());
    delivery.wakeUpEvery = std::chrono::milliseconds(50);
    SoakSaver saver(args[2] + QStringLiteral("/fail-writes"),
                    qEnvironmentVariableIsSet("SOAK_SAVE_PAUSE_MS") ? qEnvironmentVariableIntValue("SOAK_SAVE_PAUSE_MS") : 5);
    delivery.saver = &saver;
    MailForwarder forwarder(
        MailSettings{settings.Server, settings.MailAddress, settings.Signature, settings.MailRetryHours},
        notices, clock, args[2], args[3], delivery);
    NoSound sound;
    NewMessageCheck check(queue, store, settings, clock, forwarder, sound, {});

    card.allocateBuffers();
    card.openDriver();
    QTimer checks;
    QObject::connect(&checks, &QTimer::timeout, &app, [&] { check.CheckNewMessages(); });
    if (!store.LoadCardMessages([&] {
            check.rememberCard();
            checks.start(100);
        }))
        return 3;
    return QCoreApplication::exec();
}
