#include "mail/SmtpDialogue.h"

#include "mail/MailText.h"
#include "mail/SocketErrorText.h"
#include "text/Cp932.h"

namespace {

const QString kErrorCaption = QStringLiteral("Error");
const QString kProgramCaption = QStringLiteral("Vorlix");
const QString kServiceUnavailable = QStringLiteral("Error - SMTP Service Unavailable");
const QString kMailboxNotAvailable = QStringLiteral("Requested Mailbox Not Available");
const QString kServerError = QStringLiteral("SMTP Server Error");
const QString kSyntaxError = QStringLiteral("Mail Command Syntax Error");

} // namespace

SmtpDialogue::SmtpDialogue(Envelope envelope, std::function<QByteArray()> composeMailBuffer,
                           SmtpLimits limits)
    : envelope_{mailtext::withoutLineEnds(std::move(envelope.mailAddress)),
                mailtext::withoutLineEnds(std::move(envelope.recipient))},
      composeMailBuffer_(std::move(composeMailBuffer)), limits_(limits) {
}

QString SmtpDialogue::domainOf(const QString& mailAddress) {
    const qsizetype at = mailAddress.indexOf(u'@');
    return at < 0 ? mailAddress : mailAddress.mid(at + 1);
}

QByteArray SmtpDialogue::commandLine(const QString& text) {
    return cp932::encode(QString(text + u"\r\n")).bytes;
}

std::chrono::milliseconds SmtpDialogue::limit() const {
    switch (state_) {
    case State::Connecting:
        return limits_.connect;
    case State::Greeting:
        return limits_.greeting;
    case State::Data:
        return limits_.dataReply;
    case State::MailText:
        return limits_.mailTextReply;
    case State::Helo:
    case State::MailFrom:
    case State::RcptTo:
    case State::Quit:
    case State::Ended:
        break;
    }
    return limits_.command;
}

SmtpDialogue::Actions SmtpDialogue::connected() {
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
        return fail(QStringLiteral("malformed reply"));
    case SmtpReplyReader::Status::Complete:
        break;
    }
    return accept();
}

// The reply is complete: its final line's code decides.
SmtpDialogue::Actions SmtpDialogue::accept() {
    const int code = reply_.code();
    const QString replyText = QString::fromLatin1(reply_.lines().constLast()).trimmed();
    reply_.reset();
    const auto refuse = [this, code, &replyText] {
        if (code >= 500 && code <= 599 && result_ == Result::Open)
            settle(Result::Permanent, replyText);
        return this->fail(replyText);
    };
    Actions a;
    switch (state_) {
    case State::Greeting:
        if (code != 220)
            return refuse();
        state_ = State::Helo;
        a.command = commandLine(u"HELO " + domainOf(envelope_.mailAddress));
        return a;
    case State::Helo:
        if (code != 250)
            return refuse();
        state_ = State::MailFrom;
        a.command = commandLine(u"MAIL FROM: <" + envelope_.mailAddress + u'>');
        return a;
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
        if (code != 354)
            return refuse();
        state_ = State::MailText;
        a.mailBuffer = composeMailBuffer_();
        return a;
    case State::MailText:
        if (code != 250)
            return refuse();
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
    const auto box = [](const QString& text) { return Box{text, kErrorCaption, Prompts::Icon::Critical}; };
    switch (state_) {
    case State::Connecting:
    case State::Greeting:
    case State::Helo:
    case State::MailFrom:
        return box(kServiceUnavailable);
    case State::RcptTo:
        return box(kMailboxNotAvailable);
    case State::Data:
        return box(kServerError);
    case State::MailText:
    case State::Quit:
        return box(kSyntaxError);
    case State::Ended:
        break;
    }
    return std::nullopt;
}

void SmtpDialogue::settle(Result result, const QString& why) {
    if (result_ != Result::Open)
        return;
    result_ = result;
    resultText_ = why;
}

// A failure while connected: the box of the state, QUIT (unless it was QUIT that failed), close.
SmtpDialogue::Actions SmtpDialogue::fail(const QString& why) {
    settle(Result::Transient, why);
    Actions a;
    a.box = failureBox();
    if (state_ != State::Quit)
        a.command = commandLine(QStringLiteral("QUIT"));
    a.ending = Ending::Close;
    state_ = State::Ended;
    return a;
}

// The connection is lost or cannot be used: the box, nothing more sent, the connection dropped.
SmtpDialogue::Actions SmtpDialogue::abort(std::optional<Box> box, const QString& why) {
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
    const QString why = QStringLiteral("no reply within %1 s").arg(limit().count() / 1000);
    if (state_ == State::Connecting)
        return abort(failureBox(), QStringLiteral("no connection within %1 s").arg(limit().count() / 1000));
    if (state_ == State::Ended)
        return {};
    return fail(why);
}

SmtpDialogue::Actions SmtpDialogue::sendFailed(int socketError) {
    return abort(Box{u"send:" + SocketErrorText(socketError), kProgramCaption, Prompts::Icon::Exclamation},
                 QStringLiteral("send failed (%1)").arg(socketError));
}

SmtpDialogue::Actions SmtpDialogue::socketNotCreated() {
    return abort(
        Box{QStringLiteral("Socket:生成ができませんでした。"), kProgramCaption, Prompts::Icon::Exclamation},
        QStringLiteral("no socket"));
}
