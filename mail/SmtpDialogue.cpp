/*
 * Runs the client side of one SMTP session as a state machine that does no input or output itself.
 * Each event method checks state_, moves it on and returns Actions for the caller to carry out.
 * Server bytes pass through received() into the reply reader, and accept() judges each complete
 * reply by the state that waited for it. Failures meet in fail(), which still says QUIT, or in
 * abort(), which sends nothing more; both leave the state Ended, after which events return empty
 * Actions. settle() records the outcome once, so whatever happens later cannot change it.
 */
#include "mail/SmtpDialogue.h"

#include "mail/MailText.h"
#include "mail/SmtpData.h"
#include "mail/SocketErrorText.h"
#include "text/Cp932.h"

namespace {

const QString kErrorCaption = QStringLiteral("Error");
const QString kProgramCaption = QStringLiteral("Vorlix");
const QString kServiceUnavailable = QStringLiteral("Error - SMTP Service Unavailable");
const QString kMailboxNotAvailable = QStringLiteral("Requested Mailbox Not Available");
const QString kServerError = QStringLiteral("SMTP Server Error");
const QString kSyntaxError = QStringLiteral("Mail Command Syntax Error");
const QString kNoStartTls = QStringLiteral(
    "サーバーが STARTTLS に対応していないため、メールを暗号化せずに送ることはしませんでした。");
const QString kAuthFailed = QStringLiteral("認証に失敗しました");
const QString kCertificate = QStringLiteral("サーバーとの暗号化した接続ができませんでした: ");

// A box of the dialogue's own: the error caption and the critical icon.
SmtpDialogue::Box errorBox(const QString& text) {
    return {text, kErrorCaption, Prompts::Icon::Critical};
}

// The EHLO reply's keywords after the code: "STARTTLS", "AUTH PLAIN LOGIN" (or the old "AUTH=").
bool offers(const QList<QByteArray>& lines, QByteArrayView keyword) {
    for (const QByteArray& line : lines) {
        // The first four characters are the code and its separator, as in "250-" or "250 ". The
        // rest is put in upper case, so `keyword` must be given in upper case too.
        const QByteArray words = line.mid(4).trimmed().toUpper();
        // Whole words only: "SIZE 1000" offers SIZE, but "STARTTLSX" does not offer STARTTLS.
        if (words == keyword || words.startsWith(QByteArray(keyword.toByteArray() + ' ')))
            return true;
    }
    return false;
}
bool offersAuth(const QList<QByteArray>& lines, QByteArrayView mechanism) {
    for (const QByteArray& line : lines) {
        const QByteArray words = line.mid(4).trimmed().toUpper();
        if (!words.startsWith("AUTH ") && !words.startsWith("AUTH="))
            continue;
        // Both "AUTH " and "AUTH=" are five characters, so "AUTH=PLAIN LOGIN" leaves "PLAIN LOGIN"
        // to split. The loop goes on over all lines, since a server may send both forms with
        // different lists.
        for (const QByteArray& m : words.mid(5).split(' '))
            if (m == mechanism)
                return true;
    }
    return false;
}

} // namespace

SmtpDialogue::SmtpDialogue(Envelope envelope, MessageSource composeMailBuffer,
                           SmtpLimits limits, Security security, Login login)
    : envelope_{mailtext::withoutLineEnds(std::move(envelope.mailAddress)),
                mailtext::withoutLineEnds(std::move(envelope.recipient))},
      composeMailBuffer_(std::move(composeMailBuffer)), limits_(limits), security_(security),
      login_(std::move(login)) {
    // With Tls the caller reports connected() only once the connection is encrypted, so the login
    // check in afterHello() may pass from the start.
    encrypted_ = security_ == Security::Tls;
}

SmtpDialogue::Security SmtpDialogue::securityOf(const QString& setting) {
    const QString s = setting.trimmed().toLower();
    if (s == u"starttls")
        return Security::StartTls;
    if (s == u"tls")
        return Security::Tls;
    // Any other word, an empty setting included, means the plain dialogue; afterHello() then
    // refuses to log in.
    return Security::None;
}

QString SmtpDialogue::domainOf(const QString& mailAddress) {
    const qsizetype at = mailAddress.indexOf(u'@');
    return at < 0 ? mailAddress : mailAddress.mid(at + 1);
}

// Adds the line end itself, so `text` must come without one. The AUTH lines that carry the login
// do not pass through here: they are base64 of UTF-8.
QByteArray SmtpDialogue::commandLine(const QString& text) {
    return cp932::encode(QString(text + u"\r\n")).bytes;
}

std::chrono::milliseconds SmtpDialogue::limit() const {
    // There is no default case, so a compiler can point out a new state that has been given no
    // limit.
    switch (state_) {
    case State::Connecting:
        return limits_.connect;
    case State::Greeting:
        return limits_.greeting;
    case State::Data:
        return limits_.dataReply;
    case State::MailText:
        return limits_.mailTextReply;
    case State::Ehlo:
    case State::StartTls:
    case State::TlsHandshake:
    case State::EhloInTls:
    case State::Auth:
    case State::AuthLoginUser:
    case State::AuthLoginPassword:
    case State::Helo:
    case State::MailFrom:
    case State::RcptTo:
    case State::Quit:
    case State::Ended:
        break;
    }
    return limits_.command;
}

SmtpDialogue::Actions SmtpDialogue::messageGiven(std::optional<QByteArray> message) {
    // The state has to be checked as well as the flag: fail() and abort() leave awaitingMessage_
    // set when they end a session that was waiting.
    if (state_ != State::Data || !awaitingMessage_)
        return {}; // the session ended meanwhile (a limit passed, the connection lost)
    awaitingMessage_ = false;
    return withMessage(std::move(message));
}

SmtpDialogue::Actions SmtpDialogue::withMessage(std::optional<QByteArray> message) {
    Actions a;
    if (!message) {
        // Nothing of the mail has gone out: the session ends, and the mail waits.
        settle(Result::Transient, QStringLiteral("not sent: its record could not be written"));
        // Built here and not by fail(), which would also show the box of the Data state.
        a.command = commandLine(QStringLiteral("QUIT"));
        a.ending = Ending::Close;
        state_ = State::Ended;
        return a;
    }
    // From here the reply awaited is the one to the mail text, and limit() gives that longer wait.
    state_ = State::MailText;
    // The DATA is made here, so nothing in the message can end it early.
    a.mailBuffer = smtpdata::dataOf(*message);
    return a;
}

SmtpDialogue::Actions SmtpDialogue::connected() {
    // The server speaks first, so nothing is sent here; a report in any other state is ignored.
    if (state_ != State::Connecting)
        return {};
    state_ = State::Greeting;
    reply_.reset();
    return {};
}

SmtpDialogue::Actions SmtpDialogue::received(QByteArrayView bytes) {
    if (state_ == State::Connecting || state_ == State::Ended)
        return {};
    switch (reply_.feed(bytes)) {
    case SmtpReplyReader::Status::Incomplete:
        return {};
    case SmtpReplyReader::Status::Malformed:
        // The state's box is shown and the result is Transient, since a garbled reply says nothing
        // about the mail.
        return fail(QStringLiteral("malformed reply"));
    case SmtpReplyReader::Status::Complete:
        break;
    }
    return accept();
}

// The reply is complete: its final line's code decides.
SmtpDialogue::Actions SmtpDialogue::accept() {
    const int code = reply_.code();
    const QList<QByteArray> lines = reply_.lines();
    const QString replyText = QString::fromLatin1(lines.constLast()).trimmed();
    // Clears the reader for the next reply; the code, lines and text had to be taken out first.
    reply_.reset();
    const auto refuse = [this, code, &replyText] {
        // Settled before fail(), whose own Transient then has no effect. A 550 therefore ends as
        // Permanent, while a 451 or an unexpected 2xx ends as Transient.
        if (code >= 500 && code <= 599 && result_ == Result::Open)
            settle(Result::Permanent, replyText);
        return this->fail(replyText);
    };
    Actions a;
    switch (state_) {
    case State::Greeting:
        if (code != 220)
            return refuse();
        state_ = State::Ehlo;
        a.command = commandLine(u"EHLO " + domainOf(envelope_.mailAddress));
        return a;
    case State::Ehlo:
        // The fall-back to HELO is for plain sessions only: HELO brings no list of extensions, so
        // neither STARTTLS nor a login could follow it.
        if ((code == 500 || code == 502) && security_ == Security::None) {
            // A server of the designed kind: the designed HELO.
            state_ = State::Helo;
            a.command = commandLine(u"HELO " + domainOf(envelope_.mailAddress));
            return a;
        }
        if (code != 250) {
            // Caught before refuse(), which would make this 5xx Permanent although it says nothing
            // of the mail.
            if (security_ == Security::StartTls && (code == 500 || code == 502))
                return failWith(errorBox(kNoStartTls), Result::Transient, replyText);
            return refuse();
        }
        // Before TLS the list is read for STARTTLS alone; the login is chosen from the list of the
        // second EHLO, inside TLS.
        if (security_ == Security::StartTls) {
            if (!offers(lines, "STARTTLS"))
                return failWith(errorBox(kNoStartTls), Result::Transient,
                                QStringLiteral("no STARTTLS offered"));
            state_ = State::StartTls;
            a.command = commandLine(QStringLiteral("STARTTLS"));
            return a;
        }
        return afterHello(lines);
    case State::StartTls:
        if (code != 220)
            return failWith(errorBox(kNoStartTls), Result::Transient, replyText);
        state_ = State::TlsHandshake;
        // No command goes with it: the next line to the server is the EHLO that encrypted()
        // returns, once TLS is in place.
        a.startTls = true;
        return a;
    case State::EhloInTls:
        if (code != 250)
            return refuse();
        return afterHello(lines);
    case State::AuthLoginUser:
    case State::AuthLoginPassword:
        // Must come before the 334 test, or a passing fault such as 454 would be recorded as a
        // refused login.
        if (code / 100 == 4)
            return refuse(); // the server cannot check the login for the moment
        if (code != 334)
            return failWith(errorBox(kAuthFailed), Result::LoginRefused, replyText);
        // Uses state_ before the next statement changes it. The first 334 is answered with the
        // user and the second with the password; after that State::Auth waits for 235.
        a.command = state_ == State::AuthLoginUser ? login_.user.toUtf8().toBase64() + "\r\n"
                                                   : login_.password.toUtf8().toBase64() + "\r\n";
        state_ = state_ == State::AuthLoginUser ? State::AuthLoginPassword : State::Auth;
        return a;
    case State::Auth:
        if (code / 100 == 4)
            return refuse();
        if (code != 235)
            return failWith(errorBox(kAuthFailed), Result::LoginRefused, replyText);
        return mailFrom();
    // Only encrypted(), a failure or a passed limit leads out of this state; a reply here changes
    // nothing.
    case State::TlsHandshake:
        return {};
    case State::Helo:
        if (code != 250)
            return refuse();
        return mailFrom();
    case State::MailFrom:
        if (code != 250)
            return refuse();
        state_ = State::RcptTo;
        a.command = commandLine(u"RCPT TO: <" + envelope_.recipient + u'>');
        return a;
    case State::RcptTo:
        if (code != 250)
            return refuse();
        state_ = State::Data;
        a.command = commandLine(QStringLiteral("DATA"));
        return a;
    case State::Data:
        // While the message is awaited the server has nothing to answer, so a further reply, even
        // a second 354, ends the session.
        if (code != 354 || awaitingMessage_)
            return refuse();
        // With a source the message is fetched within this call; without one the state stays Data
        // until messageGiven().
        if (!composeMailBuffer_) {
            awaitingMessage_ = true;
            a.wantsMessage = true;
            return a;
        }
        return withMessage(composeMailBuffer_());
    case State::MailText:
        if (code != 250)
            return refuse();
        // Settled before QUIT goes out: a 500 to QUIT, or a connection lost while waiting for its
        // reply, still leaves the mail Delivered.
        settle(Result::Delivered, replyText);
        state_ = State::Quit;
        a.command = commandLine(QStringLiteral("QUIT"));
        return a;
    case State::Quit:
        if (code != 221)
            return refuse();
        state_ = State::Ended;
        a.ending = Ending::Close;
        return a;
    case State::Connecting:
    case State::Ended:
        break;
    }
    return {};
}

// The box each state shows when its reply is refused, malformed, late or never comes.
std::optional<SmtpDialogue::Box> SmtpDialogue::failureBox() const {
    switch (state_) {
    case State::Connecting:
    case State::Greeting:
    case State::Ehlo:
    case State::StartTls:
    case State::TlsHandshake:
    case State::EhloInTls:
    case State::Helo:
    case State::MailFrom:
        return errorBox(kServiceUnavailable);
    case State::Auth:
    case State::AuthLoginUser:
    case State::AuthLoginPassword:
        return errorBox(kAuthFailed);
    case State::RcptTo:
        return errorBox(kMailboxNotAvailable);
    case State::Data:
        return errorBox(kServerError);
    case State::MailText:
    case State::Quit:
        return errorBox(kSyntaxError);
    // connectionLost() asks for the box before abort() looks at the state, so this case can be
    // reached and must answer with nothing.
    case State::Ended:
        break;
    }
    return std::nullopt;
}

// After EHLO (inside TLS when asked for): the login when there is a user, then MAIL FROM.
SmtpDialogue::Actions SmtpDialogue::afterHello(const QList<QByteArray>& ehloLines) {
    if (login_.user.isEmpty())
        return mailFrom();
    // Checked before any AUTH command is built, so neither user nor password leaves over a plain
    // connection.
    if (!encrypted_)
        return failWith(errorBox(kLoginNeedsTls), Result::Transient,
                        QStringLiteral("login asked for without TLS"));
    Actions a;
    // PLAIN comes first because it needs a single reply, 235, where LOGIN needs 334 twice and then
    // 235.
    if (offersAuth(ehloLines, "PLAIN")) {
        state_ = State::Auth;
        // An empty first field, then user and password, each after a NUL: user "a" and password
        // "b" make four bytes, sent as "AGEAYg==". The NULs are added as single characters, since
        // a string literal would end at them.
        const QByteArray plain = '\0' + login_.user.toUtf8() + '\0' + login_.password.toUtf8();
        a.command = "AUTH PLAIN " + plain.toBase64() + "\r\n";
        return a;
    }
    if (offersAuth(ehloLines, "LOGIN")) {
        state_ = State::AuthLoginUser;
        a.command = commandLine(QStringLiteral("AUTH LOGIN"));
        return a;
    }
    return failWith(errorBox(kAuthFailed), Result::Permanent,
                    QStringLiteral("the server offers neither AUTH PLAIN nor AUTH LOGIN"));
}

// The common next step after EHLO without a login, after HELO and after a successful login. An
// empty address gives "MAIL FROM: <>", the null sender.
SmtpDialogue::Actions SmtpDialogue::mailFrom() {
    state_ = State::MailFrom;
    Actions a;
    a.command = commandLine(u"MAIL FROM: <" + envelope_.mailAddress + u'>');
    return a;
}

SmtpDialogue::Actions SmtpDialogue::encrypted() {
    if (state_ != State::TlsHandshake)
        return {};
    // Set before the new EHLO goes out, as afterHello() reads it when the reply arrives. What the
    // server offered before TLS has not been kept, so the list is asked for again.
    encrypted_ = true;
    state_ = State::EhloInTls;
    Actions a;
    a.command = commandLine(u"EHLO " + domainOf(envelope_.mailAddress));
    return a;
}

SmtpDialogue::Actions SmtpDialogue::tlsFailed(const QString& reason) {
    // abort() and not fail(): after a failed handshake the connection can carry no QUIT. The
    // result is Transient.
    return abort(errorBox(kCertificate + reason), u"TLS: " + reason);
}

// A failure with a box of its own: QUIT, close.
SmtpDialogue::Actions SmtpDialogue::failWith(const Box& box, Result result, const QString& why) {
    // The order matters: settle() must precede fail(), which would record Transient, and the box
    // is set afterwards because fail() fills in the one of the state.
    settle(result, why);
    Actions a = fail(why);
    a.box = box;
    return a;
}

void SmtpDialogue::settle(Result result, const QString& why) {
    // The first outcome stands; callers rely on this by settling the exact result before a general
    // failure path runs.
    if (result_ != Result::Open)
        return;
    result_ = result;
    resultText_ = why;
}

// A failure while connected: the box of the state, QUIT (unless it was QUIT that failed), close.
SmtpDialogue::Actions SmtpDialogue::fail(const QString& why) {
    settle(Result::Transient, why);
    Actions a;
    // failureBox() and the QUIT test both read state_, so they must come before it becomes Ended.
    a.box = failureBox();
    if (state_ != State::Quit)
        a.command = commandLine(QStringLiteral("QUIT"));
    a.ending = Ending::Close;
    state_ = State::Ended;
    return a;
}

// The connection is lost or cannot be used: the box, nothing more sent, the connection dropped.
SmtpDialogue::Actions SmtpDialogue::abort(std::optional<Box> box, const QString& why) {
    // Closing the connection can itself bring a further loss report; it gets no second box.
    if (state_ == State::Ended)
        return {};
    settle(Result::Transient, why);
    Actions a;
    a.box = std::move(box);
    a.ending = Ending::Abort;
    state_ = State::Ended;
    return a;
}

SmtpDialogue::Actions SmtpDialogue::connectionLost() {
    return abort(failureBox(), state_ == State::Connecting ? QStringLiteral("no connection")
                                                           : QStringLiteral("connection lost"));
}

SmtpDialogue::Actions SmtpDialogue::timedOut() {
    // Worked out before the state changes, because limit() depends on it. A wait of 300000 ms
    // reads "300 s"; a part of a second is dropped.
    const QString why = QStringLiteral("no reply within %1 s").arg(limit().count() / 1000);
    // Without a connection there is nobody to send QUIT to, so this goes through abort().
    if (state_ == State::Connecting)
        return abort(failureBox(), QStringLiteral("no connection within %1 s").arg(limit().count() / 1000));
    if (state_ == State::Ended)
        return {};
    return fail(why);
}

SmtpDialogue::Actions SmtpDialogue::sendFailed(int socketError) {
    // The box names the socket error instead of the state's usual text; the log gets the bare
    // number.
    return abort(Box{u"send:" + SocketErrorText(socketError), kProgramCaption, Prompts::Icon::Exclamation},
                 QStringLiteral("send failed (%1)").arg(socketError));
}

// Ends the dialogue while still Connecting, as Transient, so the mail stays worth trying again.
SmtpDialogue::Actions SmtpDialogue::socketNotCreated() {
    return abort(
        Box{QStringLiteral("Socket:生成ができませんでした。"), kProgramCaption, Prompts::Icon::Exclamation},
        QStringLiteral("no socket"));
}
