#include "mail/MailTarget.h"

#include "mail/MailSession.h"
#include "mail/Outbox.h"
#include "outbox/DeliveryLog.h"

#include <QPointer>

namespace {

// A login as it is compared, in memory only.
QString loginOf(const QString& user, const QString& password) {
    return user.trimmed() + u'\n' + password;
}

} // namespace

MailTarget::MailTarget(const MailSettings& settings, Notices& notices, DeliveryLog& log, quint16 port,
                       SmtpLimits limits, QObject* parent)
    : DeliveryTarget(parent), settings_(settings), notices_(notices), log_(log), port_(port), limits_(limits) {
}

MailTarget::~MailTarget() {
    delete current_;
}

QString MailTarget::name() const {
    return Outbox::kTarget;
}

void MailTarget::setPassword(QString password) {
    password_ = std::move(password);
    emit readyAgain();
}

// A login without its password would only be refused, and a password the server refused would be
// refused again: the mail waits until the user gives one (at start, or in 詳細…).
bool MailTarget::waitsForPassword() const {
    if (settings_.MailUser.trimmed().isEmpty())
        return false;
    return password_.isEmpty() || loginOf(settings_.MailUser, password_) == refusedLogin_;
}

bool MailTarget::ready() {
    if (!waitsForPassword()) {
        passwordWaitLogged_ = false;
        return true;
    }
    if (!std::exchange(passwordWaitLogged_, true))
        log_.write(QStringLiteral("waiting for the password of %1: nothing is sent until it is given")
                       .arg(settings_.MailUser.trimmed()));
    return false;
}

void MailTarget::attempt(const OutboxEntry& entry, bool firstFailureShown, HandOverMark mark) {
    const OutboxMail mail = Outbox::mailOf(entry);
    mark_ = std::move(mark);
    mailBytes_ = mail.mailBytes;
    // No message source: the session asks for the text once the server has accepted DATA
    // (messageWanted), and it goes only after its mark is on disk.
    SmtpDialogue dialogue({mail.sender, mail.recipient}, {}, limits_, SmtpDialogue::securityOf(settings_.MailSecurity),
                          {settings_.MailUser.trimmed(), password_});
    // "MailPort" when the settings give one, else the port the forwarder was built with.
    const quint16 port = settings_.MailPort > 0 && settings_.MailPort <= 65535 ? static_cast<quint16>(settings_.MailPort)
                                                                                : port_;
    sessionLogin_ = loginOf(settings_.MailUser, password_);
    current_ = new MailSession(settings_.Server, port, std::move(dialogue), notices_, this);
    current_->setReportsFailure(!firstFailureShown);
    connect(current_, &MailSession::ended, this, &MailTarget::sessionEnded);
    connect(current_, &MailSession::messageWanted, this, [this, session = QPointer<MailSession>(current_)] {
        mark_([this, session](bool written) {
            if (session.isNull() || session != current_)
                return; // the attempt was dropped meanwhile
            if (written)
                emit handedOver();
            session->giveMessage(written ? std::optional<QByteArray>(mailBytes_) : std::nullopt);
        });
    });
    current_->StartMailSession();
}

void MailTarget::abort() {
    delete current_;
    current_ = nullptr;
}

void MailTarget::sessionEnded() {
    const SmtpDialogue::Result result = current_->dialogue().result();
    DeliveryOutcome outcome;
    outcome.detail = current_->dialogue().resultText();
    current_->deleteLater();
    current_ = nullptr;
    switch (result) {
    case SmtpDialogue::Result::Delivered:
        outcome.kind = DeliveryOutcome::Kind::Delivered;
        break;
    case SmtpDialogue::Result::Permanent:
        outcome.kind = DeliveryOutcome::Kind::Refused;
        break;
    case SmtpDialogue::Result::LoginRefused:
        refusedLogin_ = sessionLogin_;
        outcome.kind = DeliveryOutcome::Kind::Hold;
        outcome.waitsFor = QStringLiteral("login refused: waits for another password");
        break;
    case SmtpDialogue::Result::Open:
    case SmtpDialogue::Result::Transient:
        outcome.kind = DeliveryOutcome::Kind::Retry;
        break;
    }
    emit finished(outcome);
}
