#pragma once

#include "mail/SmtpReplyReader.h"
#include "platform/Prompts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// How long each state of the dialogue waits before it gives up, as trusted mail clients wait
// (RFC 5321 4.5.3.2).
struct SmtpLimits {
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    std::chrono::milliseconds greeting = std::chrono::minutes(5);
    std::chrono::milliseconds command = std::chrono::minutes(5); // replies to HELO, MAIL FROM, RCPT TO, QUIT
    std::chrono::milliseconds dataReply = std::chrono::minutes(2);
    std::chrono::milliseconds mailTextReply = std::chrono::minutes(10);
};

// The SMTP dialogue of one forwarded mail, without the socket: it is told what happened (connected,
// bytes received, the connection encrypted, the connection lost, a limit passed, a send failed) and
// answers with what to do (send a command or the mail text, start TLS, show a box, close). The
// sequence: greeting, EHLO (HELO when the server refuses EHLO with 500 or 502), with "starttls"
// STARTTLS and EHLO again inside TLS, with a user AUTH PLAIN or LOGIN (only inside TLS), then
// MAIL FROM, RCPT TO, DATA, the mail text, QUIT. A failure shows the box of the state it happened
// in and ends the session cleanly: QUIT while the connection is open, then close.
class SmtpDialogue final {
public:
    // Why a login over a connection without encryption is refused; the server details say it too.
    static inline const QString kLoginNeedsTls = QStringLiteral(
        "暗号化されていない接続ではログインしません。「詳細…」で STARTTLS か TLS を選んでください。");

    // The state numbers are those of the session's design: each names the reply it waits for.
    enum class State : qint16 {
        Connecting = 10,
        Greeting = 1100,
        Ehlo = 1101,
        StartTls = 1102,
        TlsHandshake = 1103,
        EhloInTls = 1104,
        Auth = 1105,          // AUTH PLAIN sent, or the password of AUTH LOGIN
        AuthLoginUser = 1106, // AUTH LOGIN sent
        AuthLoginPassword = 1107,
        Helo = 1110,
        MailFrom = 1120,
        RcptTo = 1200,
        Data = 1300,
        MailText = 1400,
        Quit = 777,
        Ended = 0,
    };

    struct Box {
        QString text;
        QString caption;
        Prompts::Icon icon;
        friend bool operator==(const Box&, const Box&) = default;
    };

    enum class Ending {
        None,  // the session goes on
        Close, // close the connection once `command`, if any, has gone out
        Abort, // the connection is lost or was never made: drop it
    };

    struct Actions {
        bool startTls = false; // begin TLS on the connection now (after the server's 220 to STARTTLS)
        QByteArray command;    // a command line, CR LF included (SendCommand)
        QByteArray mailBuffer; // the DATA: the dot-stuffed message and the closing "." line (SendMailBuffer)
        std::optional<Box> box;
        Ending ending = Ending::None;
        // The server has accepted DATA and the dialogue waits for messageGiven() (no message source).
        bool wantsMessage = false;
    };

    // The envelope as the settings and the address book give it; line ends in these values never
    // reach a command line.
    struct Envelope {
        QString mailAddress; // the user's own address: HELO's domain and MAIL FROM
        QString recipient;   // RCPT TO
    };

    // How the connection is protected: "none" (the designed plain dialogue), "starttls" (STARTTLS
    // after EHLO; a server that does not offer it fails the mail) or "tls" (TLS from the first byte).
    enum class Security { None, StartTls, Tls };
    static Security securityOf(const QString& setting);

    // The login; an empty user logs in never.
    struct Login {
        QString user;
        QString password;
    };

    // `composeMailBuffer` is called when the server has accepted DATA and gives the message to send
    // (smtpdata::isSendable), which the dialogue dot-stuffs and ends with the closing "." line; or
    // nothing, when the message must not go out now (its record could not be written): the session
    // then ends without sending it, and the mail is worth trying again. Without a source the
    // dialogue asks for the message instead (Actions::wantsMessage) and waits, within the limit of
    // DATA's reply, for messageGiven().
    using MessageSource = std::function<std::optional<QByteArray>()>;
    SmtpDialogue(Envelope envelope, MessageSource composeMailBuffer, SmtpLimits limits = {},
                 Security security = Security::None, Login login = {});

    // The connection is made (with "tls": made and encrypted).
    Actions connected();
    // TLS, begun after STARTTLS, is in place.
    Actions encrypted();
    // TLS could not be set up: the server's certificate failed its check, or the handshake failed.
    Actions tlsFailed(const QString& reason);
    Actions received(QByteArrayView bytes);
    // The message asked for by wantsMessage, or nothing when it must not go out (as for the source).
    Actions messageGiven(std::optional<QByteArray> message);
    // The connection could not be made, or the server closed or reset it.
    Actions connectionLost();
    // The current state has waited for its limit.
    Actions timedOut();
    // Data handed to the socket could not be sent; `socketError` is a Windows Sockets number.
    Actions sendFailed(int socketError);
    // No socket could be made for the connection.
    Actions socketNotCreated();

    // How the mail fared, once the session has ended. Delivered: the server accepted the mail text
    // (whatever QUIT gets afterwards). Permanent: a reply of 5xx refused it. LoginRefused: the
    // server refused the login, which says nothing of the mail: it is worth sending with another
    // password. Transient: anything else that ended the session first (a 4xx reply, a malformed
    // one, no connection, a lost one, a state that waited past its limit): worth trying again.
    enum class Result { Open, Delivered, Transient, Permanent, LoginRefused };
    Result result() const { return result_; }
    // The server's reply that decided, or what went wrong, for the log.
    const QString& resultText() const { return resultText_; }

    State state() const { return state_; }
    bool ended() const { return state_ == State::Ended; }
    Security security() const { return security_; }
    // How long the current state may wait.
    std::chrono::milliseconds limit() const;

    // The domain part of an address (after its first "@"), or the whole address without one.
    static QString domainOf(const QString& mailAddress);

private:
    Actions accept();
    Actions withMessage(std::optional<QByteArray> message);
    Actions fail(const QString& why);
    Actions failWith(const Box& box, Result result, const QString& why);
    Actions afterHello(const QList<QByteArray>& ehloLines);
    Actions mailFrom();
    Actions abort(std::optional<Box> box, const QString& why);
    void settle(Result result, const QString& why);
    std::optional<Box> failureBox() const;
    static QByteArray commandLine(const QString& text);

    Envelope envelope_;
    MessageSource composeMailBuffer_;
    SmtpLimits limits_;
    Security security_;
    Login login_;
    bool encrypted_ = false;
    bool awaitingMessage_ = false;
    State state_ = State::Connecting;
    SmtpReplyReader reply_;
    Result result_ = Result::Open;
    QString resultText_;
};
