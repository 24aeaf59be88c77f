#pragma once

#include "RunUntil.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private D-Bus session with gnome-keyring-daemon's Secret Service in it, one a test program,
// started by the first test that asks and ended with the application: the process keeps the session
// bus it first reached, and the keyring's D-Bus library ends the process when that bus goes away
// while events are still handled.
struct PrivateKeyring {
    static PrivateKeyring& shared() {
        static PrivateKeyring* keyring = [] {
            auto* k = new PrivateKeyring;
            qAddPostRoutine([] { delete keyring; });
            return k;
        }();
        return *keyring;
    }

    QTemporaryDir home;
    QProcess bus;
    QProcess keyring;
    QString address;
    QString skipReason;

    PrivateKeyring() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || busDaemon.isEmpty()) {
            skipReason = QStringLiteral("gnome-keyring-daemon or dbus-daemon is not installed");
            return;
        }
        bus.start(busDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address")});
        if (!bus.waitForReadyRead(10000)) {
            skipReason = QStringLiteral("no private D-Bus session could be started");
            return;
        }
        address = QString::fromUtf8(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        // In the foreground, so that this process owns it and ends it by its own handle.
        keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        keyring.write("vorlix-test\n");
        keyring.closeWriteChannel();
        if (!keyring.waitForStarted(10000))
            skipReason = QStringLiteral("gnome-keyring-daemon could not be started");
    }
    ~PrivateKeyring() {
        for (QProcess* p : {&keyring, &bus}) {
            p->kill();
            p->waitForFinished();
        }
    }

    // The daemon takes a moment to claim its name on the bus and make its collection: a secret is
    // written until the store answers other than Unavailable (a read can say NotFound before a
    // write can be kept), then deleted; what the tests write after is checked by them. False (and skipReason
    // said) when it never does.
    bool answers(SecretStore& store) {
        const QString probe = QStringLiteral("vorlix-probe");
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto status = std::make_shared<std::optional<SecretStore::Status>>();
            store.writeSecret(probe, probe, [status](SecretStore::Status s) { *status = s; });
            if (!testsupport::runUntil([&] { return status->has_value(); }))
                break;
            if (**status != SecretStore::Status::Unavailable) {
                auto deleted = std::make_shared<bool>(false);
                store.deleteSecret(probe, [deleted](SecretStore::Status) { *deleted = true; });
                testsupport::runUntil([&] { return *deleted; });
                return true;
            }
            testsupport::runUntil([] { return false; }, 100);
        }
        skipReason = QStringLiteral("the Secret Service in the private session did not answer");
        return false;
    }
};
