// Submission as today's providers want it, against a real local server (aiosmtpd) and, where the
// server must misbehave, the scripted one: STARTTLS and TLS from the first byte with the server's
// certificate checked against a CA the test makes and trusts, AUTH, the refusals; and the mail's
// headers read back by Python's email package.
#include "MailTestKit.h"

#include "mail/MailSocketModule.h"
#include "mail/Outbox.h"
#include "store/MessageRecord.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using mailtest::page;

namespace {

// An interpreter earlier in PATH is passed over when the system one exists; the probe for
// aiosmtpd, the server and the header check all go through here, so they see the same installed
// packages.
QString python() {
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

// Blocks for at most a minute. A program that cannot be started, runs out of time, crashes or
// exits with a code other than 0 gives false.
bool run(const QString& program, const QStringList& args, const QString& dir, QByteArray* out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    // Filled before the exit code is looked at, so a failing program's error text still reaches
    // the caller; standard error follows standard output, whatever the order they were written in.
    // After a timeout it stays untouched.
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A CA of the test's own, trusted by this process only, and certificates it signs for a name.
struct TestCa {
    // Holds the keys and certificates the servers are pointed to, so it has to outlive them; the
    // static object in testCa() sees to that.
    QTemporaryDir dir;
    bool ok = false;

    TestCa() {
        const QString d = dir.path();
        // The order matters: issue() signs with ca.key and ca.pem, so the CA has to exist first,
        // and a failed step skips those after it.
        ok = run(u"openssl"_s,
                 {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                  u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, u"ca.key"_s, u"-out"_s,
                  u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Vorlix Test CA"_s, u"-addext"_s,
                  u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s, u"keyUsage=critical,keyCertSign"_s},
                 d) &&
             issue(u"localhost"_s) && issue(u"wrong.example"_s);
        if (!ok)
            return;
        // The default configuration is a copy, so it is changed and set back. Sockets made after
        // this point take the extra CA besides the certificates they trusted before; those made
        // earlier do not.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromPath(dir.filePath(u"ca.pem"_s)));
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    // Makes a key and a request, then signs the request with the CA. For "localhost" this leaves
    // localhost.key, localhost.csr and localhost.pem in the folder, with localhost.ext as input
    // for the signing.
    bool issue(const QString& name) {
        const QString d = dir.path();
        // The host name goes in as a subject alternative name, given to the signing step in a file
        // of its own because openssl does not take extensions over from a request unless told to.
        mailtest::writeFile(d, name + u".ext"_s, "subjectAltName=DNS:" + name.toLatin1() + "\n");
        return run(u"openssl"_s,
                   {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                    u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s, u"-subj"_s,
                    u"/CN="_s + name},
                   d) &&
               run(u"openssl"_s,
                   {u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s,
                    u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, name + u".pem"_s, u"-days"_s, u"2"_s,
                    u"-extfile"_s, name + u".ext"_s},
                   d);
    }
    QString cert(const QString& name) const { return dir.filePath(name + u".pem"_s); }
    QString key(const QString& name) const { return dir.filePath(name + u".key"_s); }
};

// Made at the first call, so the CA becomes trusted at that moment and not at program start; later
// calls share the same certificates.
TestCa& testCa() {
    static TestCa ca;
    return ca;
}

// The aiosmtpd server of submission_server.py, for as long as the object lives.
struct SubmissionServer {
    QProcess process;
    QTemporaryDir out;
    // Stays 0 unless the server reported its port, so tests check it before they go on and print
    // startError when it is 0.
    quint16 port = 0;
    QString startError;

    // Returns once the server has said it is listening, or has failed to. An empty certName leaves
    // out both certificate options, and an empty user leaves out the password as well, even if one
    // was given.
    SubmissionServer(const QString& mode, const QString& certName, const QString& user = {},
                     const QString& password = {}) {
        QStringList args{QStringLiteral(VORLIX_SUBMISSION_SERVER), u"--mode"_s, mode, u"--out"_s, out.path()};
        if (!certName.isEmpty())
            args << u"--cert"_s << testCa().cert(certName) << u"--key"_s << testCa().key(certName);
        if (!user.isEmpty())
            args << u"--user"_s << user << u"--password"_s << password;
        process.start(python(), args);
        // Waits for a whole line, since a read may bring half of one. The wait ends in failure
        // when the process exits or is silent for 30 seconds.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000)) {
                startError = QString::fromUtf8(process.readAllStandardError());
                return;
            }
        // A line "ready 40123" gives port 40123: the number starts after the six characters of
        // "ready ". Other text is kept as the error.
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("ready "))
            port = static_cast<quint16>(line.mid(6).toUInt());
        else
            startError = QString::fromUtf8(line + process.readAllStandardError());
    }
    // Closing its standard input gives the server ten seconds to end by itself before it is
    // killed. The last wait returns at once if it has ended, and otherwise collects the killed
    // process, so the mail folder is removed after its writer is gone.
    ~SubmissionServer() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished();
    }
    QStringList mails() const { return QDir(out.path()).entryList({u"*.eml"_s}, QDir::Files, QDir::Name); }
    // The index counts in name order and must be below mails().size(), so callers check the size
    // first.
    QByteArray mail(int i) const { return mailtest::readFile(out.path(), mails().at(i)); }
};

// A missing module makes Python exit with an error, and a missing Python fails to start; both give
// false.
bool aiosmtpdAvailable() {
    return run(python(), {u"-c"_s, u"import aiosmtpd"_s}, QDir::tempPath());
}

// Adds the port, the encryption and the login to the common rig. Set the fields before startOn(),
// which hands their values to the forwarder; later changes have no effect on it.
struct SubmissionRig : mailtest::ForwarderRig {
    QString security = u"none"_s;
    QString user;
    int port = 0;

    SubmissionRig() {
        // The name the certificate is checked against: it has to match the DNS name in
        // localhost.pem, which a numeric address would not.
        server = u"localhost"_s;
        // A page that starts with "&1&" goes to this address.
        addressBook("1\r\n\"1\"\r\n\"hanako@example.com\"\r\n");
    }
    MailForwarder& startOn(quint16 serverPort, const QString& password = {}) {
        port = serverPort;
        forwarder = std::make_unique<MailForwarder>(
            MailSettings{server, mailAddress, signature, retryHours, port, security, user}, notices, clock,
            dir.path(), outboxFolder(), MailDelivery{25, {}, kWakeUp});
        // Given after construction, as a separate step. Left empty, it counts as no password yet,
        // and mail that needs a login waits.
        forwarder->setPassword(password);
        return *forwarder;
    }
    // Runs the event loop until the forwarder is idle and enough mails have arrived. With a count
    // of 0 idleness alone ends the wait, for tests that expect no mail.
    bool waitForMail(const SubmissionServer& s, int count = 1) {
        return mailtest::runUntil([&] { return forwarder->idle() && s.mails().size() >= count; }, 30000);
    }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test itself. Python is asked first, so no certificates are made where aiosmtpd is
// missing.
#define SKIP_WITHOUT_PEERS()                                                                                 \
    if (!aiosmtpdAvailable())                                                                                \
        GTEST_SKIP() << "python3-aiosmtpd is not installed";                                                 \
    if (!testCa().ok)                                                                                        \
        GTEST_SKIP() << "openssl could not make the test's certificates";

// The socket module and its TLS library loaded first on a thread of their own, as the program does
// once its window has painted (and before the test's CA is trusted): the mail's sockets, made later
// on the window thread, still take the certificates trusted when they are made and check the
// server's name, after STARTTLS as from the first byte.
TEST(Submission, PreparedOnAnotherThreadTheServerIsStillChecked) {
    // Has to stay ahead of the next line: that one calls testCa(), which would add the CA to the
    // default configuration before the module is loaded.
    ASSERT_TRUE(prepareMailSocket().get());
    SKIP_WITHOUT_PEERS();
    struct Case {
        QString mode, cert;
        bool delivered;
    };
    // The same trusted CA signed both certificates, so wrong.example can fail on nothing but its
    // name, as the client connects to localhost.
    const Case cases[] = {{u"starttls"_s, u"localhost"_s, true},
                          {u"tls"_s, u"localhost"_s, true},
                          {u"starttls"_s, u"wrong.example"_s, false},
                          {u"tls"_s, u"wrong.example"_s, false}};
    for (const Case& c : cases) {
        const std::string name = QString(c.mode + u' ' + c.cert).toStdString();
        SubmissionServer server(c.mode, c.cert, QString(), QString());
        ASSERT_NE(server.port, 0) << name << server.startError.toStdString();
        SubmissionRig rig;
        rig.security = c.mode;
        MailForwarder& forwarder = rig.startOn(server.port, QString());
        forwarder.ForwardIfMail(page(u"&1&Hi"_s));
        if (c.delivered) {
            ASSERT_TRUE(rig.waitForMail(server)) << name;
            EXPECT_EQ(server.mails().size(), 1) << name;
            EXPECT_TRUE(rig.notices.shown.empty()) << name;
            continue;
        }
        // A refused connection leaves no mail file to wait for, so the box is what shows that the
        // attempt has ended.
        ASSERT_TRUE(mailtest::runUntil([&] { return !rig.notices.shown.empty() && forwarder.idle(); }, 30000))
            << name << "\n"
            << rig.log().toStdString();
        EXPECT_TRUE(rig.notices.shown[0].text.startsWith(u"サーバーとの暗号化した接続ができませんでした: "_s))
            << name << ": " << rig.notices.shown[0].text.toStdString();
        EXPECT_TRUE(server.mails().isEmpty()) << name;
        // A failed handshake is no verdict on the mail, which therefore still waits for another
        // attempt.
        EXPECT_EQ(forwarder.waitingCount(), 1) << name;
    }
}

TEST(Submission, DeliversWithStartTlsAndLoginOrWithTlsFromTheFirstByte) {
    SKIP_WITHOUT_PEERS();
    for (const QString& mode : {u"starttls"_s, u"tls"_s}) {
        // The login with STARTTLS; the server of the test offers AUTH only after STARTTLS.
        const QString user = mode == u"starttls" ? u"taro"_s : QString();
        // With TLS from the first byte the user is empty, so the server is started without a login
        // and the password is not passed to it.
        SubmissionServer server(mode, u"localhost"_s, user, u"secret pass"_s);
        ASSERT_NE(server.port, 0) << mode.toStdString() << server.startError.toStdString();
        SubmissionRig rig;
        rig.security = mode;
        rig.user = user;
        rig.startOn(server.port, u"secret pass"_s).ForwardIfMail(page(u"&1&Hi"_s));
        ASSERT_TRUE(rig.waitForMail(server)) << mode.toStdString();
        ASSERT_EQ(server.mails().size(), 1) << mode.toStdString();
        const QByteArray mail = server.mail(0);
        EXPECT_TRUE(mail.startsWith("To: hanako@example.com\r\nFrom: taro@example.jp\r\n")) << mail.data();
        // The body is ISO-2022-JP: the first escape switches to two-byte characters, "#H" and "#i"
        // are the full-width H and i, and "!!" is the full-width space. The text is thus 2 + 96 =
        // 98 characters in 196 bytes before the escape back.
        EXPECT_TRUE(
            mail.endsWith(QByteArray("\r\n\x1B$B#H#i" + QByteArray("!!").repeated(96) + "\x1B(J\r\n")))
            << mode.toStdString() << mail.right(40).toHex().data();
        EXPECT_TRUE(rig.notices.shown.empty()) << mode.toStdString();
        // A part of the password is enough to find it in the log, whether or not the login was
        // used.
        EXPECT_FALSE(rig.log().contains(u"secret"_s));
    }
}

TEST(Submission, RefusesWhatWouldBeUnsafe) {
    SKIP_WITHOUT_PEERS();
    struct Case {
        const char* name;
        QString mode, cert, security, password;
        QString box;
    };
    // Each mail stays in the outbox: a refused login is the login's fault, not the mail's.
    const Case cases[] = {
        {"certificate for another host", u"tls"_s, u"wrong.example"_s, u"tls"_s, u"pw"_s,
         u"サーバーとの暗号化した接続ができませんでした: "_s},
        {"certificate for another host after STARTTLS", u"starttls"_s, u"wrong.example"_s, u"starttls"_s,
         u"pw"_s, u"サーバーとの暗号化した接続ができませんでした: "_s},
        {"refused login", u"starttls"_s, u"localhost"_s, u"starttls"_s, u"wrong"_s, u"認証に失敗しました"_s},
    };
    for (const Case& c : cases) {
        // The server knows the same login in the three cases. The first two send the right
        // password, so the certificate alone can stop them; the third has a good certificate and
        // the wrong password.
        SubmissionServer server(c.mode, c.cert, u"taro"_s, u"pw"_s);
        ASSERT_NE(server.port, 0) << c.name << server.startError.toStdString();
        SubmissionRig rig;
        rig.security = c.security;
        rig.user = u"taro"_s;
        MailForwarder& forwarder = rig.startOn(server.port, c.password);
        forwarder.ForwardIfMail(page(u"&1&Hi"_s));
        ASSERT_TRUE(mailtest::runUntil([&] { return !rig.notices.shown.empty() && forwarder.idle(); }, 30000))
            << c.name << "\n"
            << rig.log().toStdString();
        EXPECT_TRUE(rig.notices.shown[0].text.startsWith(c.box))
            << c.name << ": " << rig.notices.shown[0].text.toStdString() << "\n"
            << rig.log().toStdString();
        EXPECT_TRUE(server.mails().isEmpty()) << c.name;
        // A folder that was never made lists as empty, so this also holds when nothing has created
        // it.
        const int inFailed = static_cast<int>(
            QDir(QDir(rig.outboxFolder()).filePath(Outbox::kFailedFolder)).entryList({u"*.mail"_s}).size());
        EXPECT_EQ(inFailed, 0) << c.name;
        EXPECT_EQ(forwarder.waitingCount(), 1) << c.name;
    }
}

// Mail that needs a password waits in the outbox: before any is known (the keyring has not
// answered, or the user has still to type it), and after the server refused it, until another
// is given; then it goes out.
TEST(Submission, MailWaitsForThePasswordOfItsLogin) {
    SKIP_WITHOUT_PEERS();
    SubmissionServer server(u"starttls"_s, u"localhost"_s, u"taro"_s, u"pw"_s);
    ASSERT_NE(server.port, 0) << server.startError.toStdString();
    SubmissionRig rig;
    rig.security = u"starttls"_s;
    rig.user = u"taro"_s;
    MailForwarder& forwarder = rig.startOn(server.port);
    forwarder.ForwardIfMail(page(u"&1&Hi"_s));
    // The log has one such arrow for the outcome of an attempt, so the count tells a mail that was
    // tried from one that was held back.
    const auto attempts = [&] { return rig.log().count(u" -> "_s); };
    ASSERT_TRUE(rig.waitForMail(server, 0));
    EXPECT_EQ(attempts(), 0) << rig.log().toStdString();

    // The clock stands still here, so it is the new password itself that sets off the attempt.
    forwarder.setPassword(u"wrong"_s);
    ASSERT_TRUE(mailtest::runUntil([&] { return forwarder.idle() && attempts() == 1; }, 30000))
        << rig.log().toStdString();
    ASSERT_EQ(rig.notices.shown.size(), 1u);
    EXPECT_EQ(rig.notices.shown[0].text, u"認証に失敗しました"_s);
    // The same password is not tried again, however long the mail waits.
    rig.clock.set(rig.clock.now().addSecs(3 * 3600));
    ASSERT_TRUE(rig.waitForMail(server, 0));
    EXPECT_EQ(attempts(), 1);
    EXPECT_EQ(forwarder.waitingCount(), 1);

    // Again without moving the clock: a different password lifts the hold at once.
    forwarder.setPassword(u"pw"_s);
    ASSERT_TRUE(rig.waitForMail(server)) << rig.log().toStdString();
    EXPECT_EQ(server.mails().size(), 1);
    EXPECT_EQ(forwarder.waitingCount(), 0);
}

// A server without STARTTLS gets EHLO and QUIT, and nothing else in clear; a login is never sent
// over a plain connection.
TEST(Submission, NothingGoesOutInClearWhenEncryptionOrLoginIsAskedFor) {
    // Needs neither Python nor certificates, so it runs where the other tests are skipped.
    struct Case {
        const char* name;
        QString security, user;
        QString box;
    };
    for (const Case& c :
         {Case{"no STARTTLS offered", u"starttls"_s, {}, u"サーバーが STARTTLS に対応していない"_s},
          Case{"login over a plain connection", u"none"_s, u"taro"_s,
               u"暗号化されていない接続ではログインしません。"_s}}) {
        // Greeting, answer to EHLO, answer to QUIT. The server does offer AUTH, so in the second
        // case it is the client that declines to log in.
        ScriptedSmtpServer server({{{"220 mail.example ESMTP\r\n"},
                                    {"250-mail.example\r\n250-AUTH PLAIN LOGIN\r\n250 SIZE 10240000\r\n"},
                                    {"221 bye\r\n"}}});
        SubmissionRig rig;
        rig.server = u"127.0.0.1"_s;
        rig.security = c.security;
        rig.user = c.user;
        rig.startOn(server.port(), u"pw"_s).ForwardIfMail(page(u"&1&Hi"_s));
        ASSERT_TRUE(rig.settle(server)) << c.name;
        // The exact bytes: no AUTH, no sender and no recipient went out before QUIT.
        EXPECT_EQ(server.received(0), "EHLO example.jp\r\nQUIT\r\n") << c.name;
        ASSERT_EQ(rig.notices.shown.size(), 1u) << c.name;
        EXPECT_TRUE(rig.notices.shown[0].text.startsWith(c.box)) << c.name;
    }
}

// The headers as a mail reader sees them: Python's email package parses the mail the server got.
TEST(Submission, HeadersParseBackWithTheirZoneAndTheBodyDecodes) {
    SKIP_WITHOUT_PEERS();
    SubmissionServer server(u"plain"_s, {});
    ASSERT_NE(server.port, 0);
    SubmissionRig rig;
    rig.server = u"127.0.0.1"_s;
    // A fixed offset of 9 * 3600 = 32400 seconds makes the Date header independent of the
    // machine's time zone; it has to come back as +09:00.
    rig.clock.set(QDateTime(QDate(2026, 12, 20), QTime(10, 46, 39), Qt::OffsetFromUTC, 9 * 3600));
    MessageRecord m;
    m.MessageNumber = 3;
    m.Text = page(u"&1&今日は遅れます abc"_s);
    rig.startOn(server.port).forwardNewMessage(m);
    ASSERT_TRUE(rig.waitForMail(server));
    QByteArray out;
    const QString check = uR"(
import email, email.utils, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
d = email.utils.parsedate_to_datetime(m['Date'])
print(d.isoformat())
print(m.get_content_charset(), m['MIME-Version'], m['Content-Transfer-Encoding'])
print(m['Message-ID'].split('@')[1])
sys.stdout.buffer.write(m.get_payload(decode=True).decode(m.get_content_charset()).encode('utf-8'))
)"_s;
    // On failure the output holds Python's traceback too, as run() appends standard error.
    ASSERT_TRUE(run(python(), {u"-c"_s, check, QDir(server.out.path()).filePath(server.mails().at(0))},
                    server.out.path(), &out))
        << out.data();
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    // Stops the test before the lines below are indexed, should the script have printed fewer.
    ASSERT_GE(lines.size(), 4) << out.data();
    EXPECT_EQ(lines[0], u"2026-12-20T10:46:39+09:00"_s);
    // Python gives the charset name in lower case, however the header spells it.
    EXPECT_EQ(lines[1], u"iso-2022-jp 1.0 7bit"_s);
    // Splitting the Message-ID at "@" leaves its closing bracket on the domain.
    EXPECT_EQ(lines[2], u"example.jp>"_s);
    // The plain "abc" and the space before it come back full-width, as does the padding after
    // them.
    EXPECT_TRUE(lines[3].startsWith(u"今日は遅れます　ａｂｃ　"_s)) << lines[3].toStdString();
}

} // namespace
