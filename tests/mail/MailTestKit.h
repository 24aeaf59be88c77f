#pragma once

#include "mail/MailForwarder.h"
#include "platform/FileSaver.h"
#include "support/FakeClock.h"
#include "support/NoticeRecorder.h"
#include "support/QtPrinting.h"
#include "support/RunUntil.h"
#include "support/ScriptedSmtpServer.h"
#include "support/SystemDecoder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace mailtest {

inline constexpr qsizetype kTextField = 101; // a message's text field, padded with blanks

// A message text as the card gives it: padded with blanks to the field's width.
inline QString page(const QString& text) {
    return text.leftJustified(kTextField, u' ');
}

inline void writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& folder, const QString& name) {
    QFile f(QDir(folder).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a server says to a program that sends it one mail: greeting, EHLO, MAIL FROM, RCPT TO, DATA,
// the mail text, QUIT.
inline const ScriptedSmtpServer::Script kHappy{
    {"220 mail.example ESMTP\r\n"}, {"250 mail.example\r\n"}, {"250 2.1.0 Ok\r\n"}, {"250 2.1.5 Ok\r\n"},
    {"354 go ahead\r\n"},           {"250 2.0.0 Ok\r\n"},     {"221 2.0.0 Bye\r\n"}};

// The mail with its Message-ID's unique part replaced by "id", so that it compares byte for byte.
inline QString fixedMessageId(QString mail) {
    static const QRegularExpression id(QStringLiteral("Message-ID: <[^@>]*@"));
    return mail.replace(id, QStringLiteral("Message-ID: <id@"));
}
inline QByteArray fixedMessageId(const QByteArray& mail) {
    return fixedMessageId(QString::fromLatin1(mail)).toLatin1();
}

using testsupport::runUntil;

// The system's saver, failing as a full disk does while `failing` is set, for the paths that contain
// `only` (all when empty): a save leaves the old file whole, a remove or a move leaves the entry.
// Used from the file writer's thread too: what a test switches while a write may be in flight is
// atomic (`only` is set before the writes it concerns).
struct FailingSaver final : FileSaver {
    std::atomic<bool> failing = false;
    QString only;
    std::atomic<int> refused = 0;
    // While failing, this many writes of the paths concerned still succeed first (the writes run on
    // the file writer's thread: a test cannot switch between them).
    std::atomic<int> succeedFirst = 0;
    bool fails(const QString& path) {
        if (!failing || (!only.isEmpty() && !path.contains(only)))
            return false;
        if (succeedFirst > 0) {
            --succeedFirst;
            return false;
        }
        ++refused;
        return true;
    }
    // The ledger's saves: how many, how many ran on the window thread; while `holdLedger` is set
    // they wait (heldLedger counts the ones that waited).
    std::atomic<int> ledgerSaves = 0;
    std::atomic<int> ledgerSavesOnWindowThread = 0;
    std::atomic<bool> holdLedger = false;
    std::atomic<int> heldLedger = 0;
    Result save(const QString& path, const QByteArray& bytes) override {
        if (path.contains(MailForwarder::kLedgerFileName)) {
            ++ledgerSaves;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++ledgerSavesOnWindowThread;
            if (holdLedger) {
                ++heldLedger;
                while (holdLedger)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (fails(path))
            return {false, QStringLiteral("No space left on device")};
        return FileSaver::system().save(path, bytes);
    }
    Result remove(const QString& path) override {
        if (fails(path))
            return {false, QStringLiteral("Input/output error")};
        return FileSaver::system().remove(path);
    }
    Result move(const QString& from, const QString& to) override {
        if (fails(from))
            return {false, QStringLiteral("No space left on device")};
        return FileSaver::system().move(from, to);
    }
};

// The forwarder as the program builds it, over a data folder of its own, against a local server.
// The fake clock says when a retry is due; the forwarder looks at it often, so a test that moves
// the clock on sees the retry at once.
struct ForwarderRig {
    static constexpr std::chrono::milliseconds kWakeUp{2};

    QTemporaryDir dir;
    QString server = QStringLiteral("127.0.0.1");
    QString mailAddress = QStringLiteral("taro@example.jp");
    qint16 signature = 0;
    qint16 retryHours = 48;
    NoticeRecorder notices;

    QString outboxFolder() const { return QDir(dir.path()).filePath(QStringLiteral("outbox")); }
    QString log() const { return QString::fromUtf8(readFile(outboxFolder(), QStringLiteral("mail.log"))); }
    FakeClock clock{QDateTime(QDate(2026, 12, 20), QTime(10, 30, 0))};
    // Before the forwarder, which may still be writing through it when it goes.
    FailingSaver saver;
    std::unique_ptr<MailForwarder> forwarder;

    void addressBook(const QByteArray& fileBytes) {
        writeFile(dir.path(), QStringLiteral("address.dat"), fileBytes);
    }

    MailForwarder& start(quint16 port, SmtpLimits limits = {}) {
        forwarder = std::make_unique<MailForwarder>(MailSettings{server, mailAddress, signature, retryHours},
                                                    notices, clock, dir.path(), outboxFolder(),
                                                    MailDelivery{port, limits, kWakeUp, &saver});
        return *forwarder;
    }

    // Lets the event loop run until every forward has ended.
    bool waitIdle(int ms = 20000) {
        return runUntil([this] { return forwarder->idle(); }, ms);
    }

    // Every forward has ended and the server has seen every connection closed, so it has recorded
    // all it was sent.
    bool settle(const ScriptedSmtpServer& smtp, int ms = 20000) {
        return waitIdle(ms) && runUntil([&smtp] { return smtp.allClosed(); }, ms);
    }
};

} // namespace mailtest
