#pragma once

#include "MainWindowStation.h"
#include "NoticeRecorder.h"
#include "app/NewMessageCheck.h"
#include "app/frmInform.h"
#include "cardsim/SimCard.h"
#include "history/History.h"
#include "mail/MailForwarder.h"
#include "mail/MailSettings.h"
#include "mail/MailSocketModule.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "text/Cp932.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A full card on drive D, a quarter of its messages unread, and the main window started over it with
// the system's clock, so that the card's pauses are real, and with the pieces the program's check
// runs: the mail forwarding with its ledger and outbox in a data folder of the run, the history that
// records every reading on its own thread, the system's sound and the announcement dialog made once
// the window has painted, all wired as the program wires them.
struct CheckStation final : MainWindowStation<SystemClock> {
    NoticeRecorder notices;
    MailForwarder forwarding{MailSettings{settings.Server, settings.MailAddress, settings.Signature,
                                          settings.MailRetryHours, settings.MailPort, settings.MailSecurity,
                                          settings.MailUser},
                             notices, clock, QString(), dir.filePath(QStringLiteral("data/outbox"))};
    History history{dir.filePath(QStringLiteral("history.sqlite")), notices};
    SystemSound sound;
    std::unique_ptr<frmInform> inform;
    std::unique_ptr<NewMessageCheck> check;
    std::future<bool> mailSocketPrepared;
    int announcements = 0;

    CheckStation() {
        {
            std::string error;
            auto sim = cardsim::Card::open(cardPath.toStdString(), &error);
            for (const cardsim::Page& p : sim->messages())
                if (p.number % 4 == 0)
                    sim->setAttributes(p.number, false, false);
            sim->refresh();
        }
        settings.Alarm = 1;
        // A station that forwards mail has a server: here one on loopback where nothing listens, so
        // each mail's attempt makes its socket and is refused at once.
        settings.Server = QStringLiteral("127.0.0.1");
        settings.MailPort = closedLoopbackPort();
        check = std::make_unique<NewMessageCheck>(
            queue, store, settings, clock, forwarding, sound,
            NewMessageCheck::Windows{
                [this](std::function<void()> filled) { messageList.RefreshMessageList(std::move(filled)); },
                [this] {
                    prepareInform();
                    inform->announce();
                    ++announcements;
                },
                [this] { window->showDateAndTime(); }});
        QObject::connect(lifecycle.get(), &ProgramLifecycle::cardFirstRead, check.get(), &NewMessageCheck::rememberCard);
        // Every reading recorded in the history, which opens once the window has painted.
        store.setReadingObserver([this](const QString& cardFolder) {
            history.recordReading(cardFolder, store.MessageTable, store.MessageCount, clock.now().date(),
                                  settings.HistoryDays);
        });
        start();
        history.open();
        // As the application does: the dialog made and polished from the event loop once the window
        // has painted, not at the first arrival.
        QTimer::singleShot(0, window.get(), [this] { prepareInform(); });
        // And the mail socket module with its TLS library, loaded off the window thread, as the
        // program does when a server is set.
        mailSocketPrepared = prepareMailSocket();
    }
    // A loopback port free a moment ago.
    static int closedLoopbackPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 25;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }
    void prepareInform() {
        if (inform)
            return;
        inform = std::make_unique<frmInform>(window.get());
        window->registerWindow(inform.get());
        inform->prepare();
    }
    ~CheckStation() {
        inform.reset();
        window->close();
        QDir::setCurrent(QDir::tempPath());
    }

    // The line of an unread message, from the bottom up.
    int unreadLine() const {
        for (int i = window->List1->count() - 1; i >= 0; --i)
            if (window->List1->item(i)->text().startsWith(u"♪"))
                return i;
        return -1;
    }
    // A page arrives in the card's memory, as the card receives one.
    void pageArrives(int n) {
        std::string error;
        auto sim = cardsim::Card::open(cardPath.toStdString(), &error);
        cardsim::Page p;
        p.year = 30;
        p.month = 12;
        p.day = 21;
        p.text = fullCardTextBytes(5000 + n).toStdString();
        sim->receive(p, &error);
    }
    // Runs the check and waits until it has ended, the card queue has reported everything and, when
    // it found a page, the sound has ended and the dialog is up (at most 10 s for a sound that plays).
    void checkAndSettle() {
        const int before = announcements;
        const qint32 newestBefore = check->LastNewestNumber;
        check->CheckNewMessages();
        QElapsedTimer waited;
        waited.start();
        const auto done = [&] {
            if (check->running() || queue.pending() > 0)
                return false;
            return check->LastNewestNumber == newestBefore || announcements > before || waited.elapsed() > 10000;
        };
        QTimer wake; // so that the wait for a sound that never ends ends
        wake.start(50);
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};
