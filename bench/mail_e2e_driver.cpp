// The program's side of bench/mail_e2e.py: mail forwarding as the program runs it (the outbox and
// ledger in a data folder of the run, the SMTP session on the window thread's event loop), handed
// COUNT pages one after another, each "&12&" and a text of its own, and timed from the hand-over
// until the session has ended with the server's answer to QUIT. Prints one line per page, in
// milliseconds.
//
//   mail_e2e_driver SMTP_PORT COUNT
#include "mail/MailForwarder.h"
#include "mail/MailSettings.h"
#include "platform/Clock.h"
#include "platform/Notices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct NoNotices final : Notices {
    void notify(const QString&, const QString&, Prompts::Icon) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mail_e2e_driver SMTP_PORT COUNT\n");
        return 2;
    }
    const auto port = static_cast<quint16>(std::atoi(argv[1]));
    const int count = std::atoi(argv[2]);
    QTemporaryDir dir;
    {
        QFile book(QDir(dir.path()).filePath(QStringLiteral("address.dat")));
        book.open(QIODevice::WriteOnly);
        book.write("1\r\n\"12\"\r\n\"hanako@example.com\"\r\n");
    }
    QString server = QStringLiteral("127.0.0.1");
    QString mailAddress = QStringLiteral("taro@example.jp");
    qint16 signature = 0;
    SystemClock clock;
    NoNotices notices;
    MailForwarder forwarder(MailSettings{server, mailAddress, signature}, notices, clock, dir.path(),
                            QDir(dir.path()).filePath(QStringLiteral("outbox")), MailDelivery{port, {}});
    for (int i = 0; i < count; ++i) {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (forwarder.idle())
                loop.quit();
        });
        QElapsedTimer t;
        t.start();
        forwarder.ForwardIfMail(QStringLiteral("&12&明日の会議は午後三時からです。第%1便").arg(i));
        look.start(0);
        loop.exec();
        std::printf("%.3f\n", static_cast<double>(t.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }
    return 0;
}
