// The forwarding rules' program for the kill-and-restart tests: a forwarder on a rules file and an
// outbox folder, given the card's pages from a JSON file, run until nothing waits (exit 0) or for
// 60 seconds (exit 1). The test kills it in the middle and starts it again.
//
//     push_driver RULES OUTBOX CARD.json
// CARD.json: [{"number": 1, "call": "A", "text": "..."}, ...]
#include "FakeSecretStore.h"
#include "NoticeRecorder.h"
#include "platform/Clock.h"
#include "push/PushForwarder.h"
#include "store/MessageRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QFile cardFile(args[3]);
    if (!cardFile.open(QIODevice::ReadOnly))
        return 2;
    std::vector<MessageRecord> card;
    for (const QJsonValue& v : QJsonDocument::fromJson(cardFile.readAll()).array()) {
        const QJsonObject o = v.toObject();
        MessageRecord m;
        m.MessageNumber = o.value(u"number").toInt();
        m.Year = 30;
        m.Month = 12;
        m.Day = 20;
        m.Hour = 12;
        m.Minute = 0;
        m.CallType = static_cast<quint8>(o.value(u"call").toString(QStringLiteral("A")).at(0).unicode());
        m.Text = o.value(u"text").toString().leftJustified(MessageRecord::kTextLength, u' ');
        card.push_back(m);
    }
    SystemClock clock;
    FakeSecretStore secrets;
    NoticeRecorder notices;
    PushForwarder forwarder({args[1], args[2], QStringLiteral("station1"), 48, std::chrono::milliseconds(200)},
                            clock, secrets, notices);
    forwarder.cardAtStart(card);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (forwarder.idle() && forwarder.waitingCount() == 0)
            app.exit(0);
    });
    poll.start(20);
    QTimer::singleShot(60000, [&] { app.exit(1); });
    return app.exec();
}
