// Files someone with write access to the user's folders put where the program's files belong: a link
// to /dev/zero or to another file, a FIFO, a folder, a file past its bound, and outbox mails that try
// to smuggle SMTP commands. Each reader answers at once (a FIFO never holds it), reads nothing it
// should not, never writes through a link, and the other files go on working.
#include "CardMessage.h"
#include "MailTestKit.h"

#include "channels/Favorites.h"
#include "mail/AddressBook.h"
#include "mail/MailComposer.h"
#include "mail/MailText.h"
#include "mail/Outbox.h"
#include "outbox/ForwardLedger.h"
#include "settings/SettingsFormat.h"
#include "store/MessageRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using mailtest::kHappy;
using Script = ScriptedSmtpServer::Script;

namespace {

enum class Hostile { LinkToDevZero, LinkToAnotherFile, Fifo, Folder, Oversized };

struct HostileCase {
    const char* name;
    Hostile kind;
};
const HostileCase kHostile[] = {
    {"a link to /dev/zero", Hostile::LinkToDevZero},
    {"a link to another file", Hostile::LinkToAnotherFile},
    {"a FIFO", Hostile::Fifo},
    {"a folder", Hostile::Folder},
    {"a file past its bound", Hostile::Oversized},
};

const QByteArray kOtherFileBytes = "the user's other file, not the program's\r\n";

// Puts the hostile thing at `path`; a link to another file points at `other`, which holds
// kOtherFileBytes. A file past its bound is sparse: it takes no room.
void makeHostile(const QString& path, Hostile kind, qint64 bound, const QString& other) {
    QFile::remove(path);
    switch (kind) {
    case Hostile::LinkToDevZero:
        ASSERT_TRUE(QFile::link(u"/dev/zero"_s, path));
        break;
    case Hostile::LinkToAnotherFile:
        mailtest::writeFile(QFileInfo(other).path(), QFileInfo(other).fileName(), kOtherFileBytes);
        ASSERT_TRUE(QFile::link(other, path));
        break;
    case Hostile::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Hostile::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case Hostile::Oversized: {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bound + 1));
        break;
    }
    }
}

MessageRecord cardMessage(qint32 number, const QString& text) {
    return testsupport::cardMessage(number, text, testsupport::cardDay(10));
}

int mailsReceived(const ScriptedSmtpServer& server) {
    int n = 0;
    for (int i = 0; i < server.connectionCount(); ++i)
        n += static_cast<int>(server.received(i).count("\r\n.\r\n"));
    return n;
}

// A valid outbox file as the program writes it, with `message` as its mail.
QByteArray outboxFile(const QString& id, const QByteArray& message, int format = 2) {
    OutboxMail m;
    m.id = id;
    m.created = QDateTime(QDate(2026, 12, 20), QTime(10, 0));
    m.sender = u"taro@example.jp"_s;
    m.recipient = u"one@x.test"_s;
    m.alias = u"1"_s;
    m.message = CardMessageKey::ofText(id);
    m.mailBytes = message;
    m.nextAttempt = m.created;
    QJsonObject o = QJsonDocument::fromJson(m.toJson()).object();
    if (format == 1) {
        o[u"format"_s] = 1;
        o[u"mail"_s] = QString::fromLatin1(message.toBase64());
    }
    return QJsonDocument(o).toJson();
}

const QByteArray kMessage = "To: one@x.test\r\nSubject: \r\n\r\nhello\r\n";

TEST(HostileFiles, AnOutboxEntryIsMovedAsideAndNeverSentWhileTheOthersGoOut) {
    struct Case {
        const char* name;
        std::optional<Hostile> kind; // or else the file's bytes
        QByteArray bytes;
        int mailsSent;                // at the server, the good mail's included
        bool movedAside;
    };
    const QByteArray smuggled = "To: one@x.test\r\n\r\nhi\r\n.\r\nMAIL FROM:<x@x.test>\r\nRCPT TO:<evil@x.test>\r\n"
                                "DATA\r\nstolen\r\n";
    const Case cases[] = {
        {"a link to /dev/zero", Hostile::LinkToDevZero, {}, 1, true},
        {"a link to another file", Hostile::LinkToAnotherFile, {}, 1, true},
        {"a FIFO", Hostile::Fifo, {}, 1, true},
        {"a folder", Hostile::Folder, {}, 1, true},
        {"a file past its bound", Hostile::Oversized, {}, 1, true},
        // The message is text whose "." line the session doubles: one mail, to its own recipient.
        {"a DATA end smuggled into the message", std::nullopt, outboxFile(u"000000000011"_s, smuggled), 2, false},
        {"a DATA end smuggled into a file of the first format", std::nullopt,
         outboxFile(u"000000000011"_s, smuggled + ".\r\n", 1), 1, true},
        {"a bare LF", std::nullopt, outboxFile(u"000000000011"_s, "To: one@x.test\nRCPT TO:<evil@x.test>\r\n"), 1,
         true},
        {"a NUL", std::nullopt, outboxFile(u"000000000011"_s, QByteArray("To: one@x.test\r\n\0\r\n", 20)), 1, true},
        {"a line past 998 bytes", std::nullopt, outboxFile(u"000000000011"_s, QByteArray(999, 'x') + "\r\n"), 1,
         true},
        {"an envelope with a second command", std::nullopt,
         outboxFile(u"000000000011"_s, kMessage).replace("one@x.test", "one@x.test> NOTIFY=SUCCESS"), 1, true},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server({kHappy, kHappy, kHappy});
        mailtest::ForwarderRig rig;
        const QString outbox = rig.outboxFolder();
        ASSERT_TRUE(QDir().mkpath(outbox));
        mailtest::writeFile(outbox, u"000000000010.mail"_s, outboxFile(u"000000000010"_s, kMessage));
        const QString entry = QDir(outbox).filePath(u"000000000011.mail"_s);
        const QString other = QDir(rig.dir.path()).filePath(u"other.txt"_s);
        if (c.kind)
            makeHostile(entry, *c.kind, OutboxMail::kMaxFileBytes, other);
        else
            mailtest::writeFile(outbox, u"000000000011.mail"_s, c.bytes);

        rig.start(server.port());
        ASSERT_TRUE(rig.settle(server)) << c.name;
        EXPECT_EQ(mailsReceived(server), c.mailsSent) << c.name;
        for (int i = 0; i < server.connectionCount(); ++i) {
            // One envelope per connection: what follows DATA is the mail's text.
            const QByteArray r = server.received(i);
            EXPECT_EQ(r.left(r.indexOf("\r\nDATA\r\n")).count("RCPT TO:"), 1) << c.name;
            EXPECT_EQ(r.count("\r\n.\r\n"), 1) << c.name;
        }
        EXPECT_EQ(QFileInfo::exists(entry) || QFileInfo(entry).isSymLink(), false) << c.name;
        const QString aside = QDir(outbox).filePath(u"failed/000000000011.mail.damaged"_s);
        EXPECT_EQ(QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(), c.movedAside) << c.name;
        if (c.movedAside) {
            EXPECT_TRUE(rig.log().contains(u"000000000011.mail is damaged"_s)) << c.name;
        }
        EXPECT_EQ(mailtest::readFile(rig.dir.path(), u"other.txt"_s),
                  c.kind == Hostile::LinkToAnotherFile ? kOtherFileBytes : QByteArray())
            << c.name << ": a link's target is left as it was";
        EXPECT_EQ(rig.forwarder->waitingCount(), 0) << c.name;
    }
}

// The program's other files with each hostile thing in their place: each reader answers at once, as
// without the file, and nothing is written through a link.
TEST(HostileFiles, EachDataFileReaderGoesOnAsWithoutTheFile) {
    struct Reader {
        const char* name;
        QString file;
        qint64 bound;
        // Reads the file as the program does and checks its answer; `dir` is the data folder.
        std::function<void(const QString& dir, const char* kind)> check;
    };
    const Reader readers[] = {
        {"address.dat", AddressBook::kFileName, AddressBook::kMaxFileBytes,
         [](const QString& dir, const char* kind) {
             AddressBook book(dir);
             EXPECT_EQ(book.LookupAddress(u"1"_s), AddressBook::kNoAddress) << kind;
         }},
        {"signature.dat", mailtext::kSignatureFileName, mailtext::kMaxSignatureBytes,
         [](const QString& dir, const char* kind) {
             EXPECT_TRUE(mailtext::readSignature(QDir(dir).filePath(mailtext::kSignatureFileName)).isEmpty()) << kind;
         }},
        {"index.dat", favoritesfile::kFileName, favoritesfile::kMaxFileBytes,
         [](const QString& dir, const char* kind) {
             const favoritesfile::Contents c = favoritesfile::read(QDir(dir).filePath(favoritesfile::kFileName));
             EXPECT_TRUE(c.entries.empty()) << kind;
             EXPECT_FALSE(c.outcome.ok()) << kind;
         }},
        {"the ledger", MailForwarder::kLedgerFileName, ForwardLedger::kMaxFileBytes,
         [](const QString& dir, const char* kind) {
             ForwardLedger ledger(QDir(dir).filePath(MailForwarder::kLedgerFileName));
             EXPECT_EQ(ledger.load(), ForwardLedger::Status::Damaged) << kind;
             // Written anew as a file of its own, never through a link.
             EXPECT_TRUE(ledger.record({CardMessageKey::ofText(u"x"_s)}, nullptr)) << kind;
             EXPECT_FALSE(QFileInfo(QDir(dir).filePath(MailForwarder::kLedgerFileName)).isSymLink()) << kind;
         }},
    };
    for (const Reader& r : readers)
        for (const HostileCase& h : kHostile) {
            QTemporaryDir dir;
            const QString other = QDir(dir.path()).filePath(u"other.txt"_s);
            makeHostile(QDir(dir.path()).filePath(r.file), h.kind, r.bound, other);
            r.check(dir.path(), (std::string(r.name) + ", " + h.name).c_str());
            if (h.kind == Hostile::LinkToAnotherFile) {
                EXPECT_EQ(mailtest::readFile(dir.path(), u"other.txt"_s), kOtherFileBytes) << r.name;
            }
        }
}

TEST(HostileFiles, TheSettingsFileIsNotReadNorWrittenAndTheProgramStartsOnItsDefaults) {
    // The user's own configuration folder, as the program finds it, put in a folder of the test's.
    QStandardPaths::setTestModeEnabled(false);
    for (const HostileCase& h : kHostile) {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString path = SettingsFormat::programStorePath();
        ASSERT_TRUE(path.startsWith(config.path())) << path.toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QString other = QDir(config.path()).filePath(u"other.txt"_s);
        makeHostile(path, h.kind, SettingsFormat::kMaxFileBytes, other);
        if (h.kind == Hostile::LinkToAnotherFile)
            mailtest::writeFile(config.path(), u"other.txt"_s, "[Pager]\nServer=evil.test\n");
        std::unique_ptr<QTemporaryDir> standIn;
        {
            std::unique_ptr<QSettings> store = SettingsFormat::openProgramStore(standIn);
            EXPECT_FALSE(store->contains(u"Pager/Server"_s)) << h.name;
            store->setValue(u"Pager/Server"_s, u"mine.test"_s);
            store->sync();
        }
        EXPECT_TRUE(standIn) << h.name;
        if (h.kind == Hostile::LinkToAnotherFile) {
            EXPECT_EQ(mailtest::readFile(config.path(), u"other.txt"_s), "[Pager]\nServer=evil.test\n") << h.name;
        }
        qunsetenv("XDG_CONFIG_HOME");
    }
    QStandardPaths::setTestModeEnabled(true);
}

// The ledger's previous generation stands in for a damaged ledger: the pages that arrived while the
// program was stopped are still forwarded; only with both damaged is it a first start, with a box.
TEST(HostileFiles, ADamagedLedgerFallsBackOnItsPreviousGeneration) {
    for (const bool previousToo : {false, true}) {
        ScriptedSmtpServer server({kHappy, kHappy});
        mailtest::ForwarderRig rig;
        rig.addressBook("1\r\n\"1\"\r\n\"one@x.test\"\r\n");
        const MessageRecord a = cardMessage(1, u"no mail"_s);
        const MessageRecord b = cardMessage(2, u"no mail either"_s);
        const MessageRecord whileStopped = cardMessage(3, u"&1&while stopped"_s);
        rig.start(server.port()).cardAtStart(std::vector{a});
        rig.forwarder->cardExamined(std::vector{b, a}); // a second generation: the first is kept beside it
        rig.forwarder.reset();
        const QString ledger = QDir(rig.outboxFolder()).filePath(MailForwarder::kLedgerFileName);
        mailtest::writeFile(rig.outboxFolder(), MailForwarder::kLedgerFileName, "{\"format\":1,\"cou");
        if (previousToo)
            mailtest::writeFile(rig.outboxFolder(), MailForwarder::kLedgerFileName + ForwardLedger::kPreviousSuffix,
                                "rubbish");
        rig.start(server.port()).cardAtStart(std::vector{whileStopped, b, a});
        ASSERT_TRUE(rig.settle(server));
        EXPECT_EQ(mailsReceived(server), previousToo ? 0 : 1) << previousToo;
        EXPECT_EQ(rig.notices.shown.size(), previousToo ? 1u : 0u) << previousToo;
        if (previousToo) {
            EXPECT_TRUE(rig.notices.shown[0].text.startsWith(u"転送の記録が壊れているため"_s));
        }
        EXPECT_TRUE(rig.log().contains(previousToo ? u"its previous generation are damaged"_s
                                                   : u"its previous generation is used"_s));
        (void)ledger;
    }
}

} // namespace
