// The mail queue and the boxes it shows, with real message boxes on the offscreen platform: a box
// that nobody answers holds up nothing, and failures of one kind share one box.
#include "MailTestKit.h"

#include "ui/MessageBoxNotices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;
using mailtest::kHappy;
using mailtest::page;
using Script = ScriptedSmtpServer::Script;

namespace {

// The script's only reply is the 421 sent on connecting, so the session fails before it can name a
// sender or recipient.
const Script kRefusedAtGreeting{{"421 4.3.2 Service not available\r\n"}};
// The replies answer, in turn, the connection, the hello, MAIL FROM and RCPT TO, so the 550 falls
// on the recipient and gives a second kind of failure.
const Script kRefusedRecipient{{"220 mail.example ESMTP\r\n"},
                               {"250 mail.example\r\n"},
                               {"250 2.1.0 Ok\r\n"},
                               {"550 5.1.1 unknown\r\n"}};

// Searches the whole application, so a box left open by one test would be counted by the next. Qt
// promises no order for top-level widgets: sort the result before relying on positions.
std::vector<QMessageBox*> visibleBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

struct BoxRig : mailtest::ForwarderRig {
    MessageBoxNotices boxes;

    BoxRig() { addressBook("3\r\n\"1\"\r\n\"one@x\"\r\n\"2\"\r\n\"two@x\"\r\n\"3\"\r\n\"three@x\"\r\n"); }

    // Builds the forwarder here so that it reports to the real boxes. The returned reference holds
    // until `forwarder` is replaced.
    MailForwarder& startWithBoxes(quint16 port) {
        forwarder = std::make_unique<MailForwarder>(MailSettings{server, mailAddress, signature}, boxes,
                                                    clock, dir.path(), outboxFolder(), MailDelivery{port, {}});
        return *forwarder;
    }
};

TEST(MailFailureBox, AnOpenBoxDoesNotHoldTheQueue) {
    // Connections take the scripts in order, so the mail to alias 1 meets the 421 and the other
    // two are accepted.
    ScriptedSmtpServer server({kRefusedAtGreeting, kHappy, kHappy});
    BoxRig rig;
    MailForwarder& forwarder = rig.startWithBoxes(server.port());
    forwarder.ForwardIfMail(page(u"&1&first"_s));
    forwarder.ForwardIfMail(page(u"&2&second"_s));
    forwarder.ForwardIfMail(page(u"&3&third"_s));

    // Nobody answers the box: the first session still says QUIT and closes, and the next two mails
    // go out while the box is on screen.
    ASSERT_TRUE(rig.settle(server));
    ASSERT_EQ(server.connectionCount(), 3);
    EXPECT_EQ(server.received(0), "QUIT\r\n");
    EXPECT_TRUE(server.received(1).contains("RCPT TO: <two@x>\r\n"));
    EXPECT_TRUE(server.received(1).endsWith("\r\n.\r\nQUIT\r\n"));
    EXPECT_TRUE(server.received(2).contains("RCPT TO: <three@x>\r\n"));
    EXPECT_TRUE(server.received(2).endsWith("\r\n.\r\nQUIT\r\n"));

    const std::vector<QMessageBox*> boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), u"Error - SMTP Service Unavailable"_s);
    EXPECT_EQ(boxes[0]->windowTitle(), u"Error"_s);
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Critical);
    EXPECT_TRUE(boxes[0]->informativeText().isEmpty());
    // A modal box would block input to the program's other windows until somebody answered it.
    EXPECT_FALSE(boxes[0]->isModal());
    boxes[0]->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(mailtest::runUntil([] { return visibleBoxes().empty(); }));
}

TEST(MailFailureBox, FailuresOfOneKindShareOneBoxWithACount) {
    // Mails a and b fail at the greeting and c at its recipient; the fourth script is kept for
    // mail d, sent after a box is answered.
    ScriptedSmtpServer server(
        {kRefusedAtGreeting, kRefusedAtGreeting, kRefusedRecipient, kRefusedAtGreeting});
    BoxRig rig;
    MailForwarder& forwarder = rig.startWithBoxes(server.port());
    for (const QString& text : {u"&1&a"_s, u"&1&b"_s, u"&2&c"_s})
        forwarder.ForwardIfMail(page(text));
    ASSERT_TRUE(rig.settle(server));

    std::vector<QMessageBox*> boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // "Error" sorts before "Requested", which fixes index 0 as the box for the greeting failures.
    std::sort(boxes.begin(), boxes.end(), [](auto* a, auto* b) { return a->text() < b->text(); });
    EXPECT_EQ(boxes[0]->text(), u"Error - SMTP Service Unavailable"_s);
    // Two failures reached this box, hence 2; a box with a single failure has no informative text.
    EXPECT_EQ(boxes[0]->informativeText(), MessageBoxNotices::repeatText(2));
    EXPECT_EQ(boxes[1]->text(), u"Requested Mailbox Not Available"_s);
    EXPECT_TRUE(boxes[1]->informativeText().isEmpty());

    // Once a box is answered, the next failure of its kind opens a box of its own again.
    boxes[0]->button(QMessageBox::Ok)->click();
    // Wait until the answered box is gone, or the next failure could still meet it.
    ASSERT_TRUE(mailtest::runUntil([] { return visibleBoxes().size() == 1; }));
    forwarder.ForwardIfMail(page(u"&1&d"_s));
    ASSERT_TRUE(mailtest::runUntil([&] { return server.connectionCount() == 4; }));
    ASSERT_TRUE(rig.settle(server));
    // Collected again because the old list still points at the answered box and lacks the new one.
    boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (QMessageBox* box : boxes) {
        // The count did not carry over from the answered box, and the new failure left the other
        // kind's box alone.
        EXPECT_TRUE(box->informativeText().isEmpty()) << box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    }
}

} // namespace
