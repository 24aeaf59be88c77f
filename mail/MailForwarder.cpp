#include "mail/MailForwarder.h"

#include "mail/MailRequest.h"
#include "mail/MailSession.h"

MailForwarder::MailForwarder(MailSettings settings, Notices& notices, const Clock& clock, QString dataFolder,
                             MailDelivery delivery, QObject* parent)
    : QObject(parent), settings_(settings), notices_(notices), addressBook_(dataFolder),
      composer_(settings, clock, dataFolder), delivery_(delivery) {
}

MailForwarder::~MailForwarder() {
    delete current_;
}

void MailForwarder::ForwardIfMail(const QString& messageText) {
    std::optional<mailrequest::MailRequest> request = mailrequest::mailRequestOf(messageText);
    if (!request)
        return;
    // The address is looked up now, so the forward keeps the address book as it was when the page
    // was found; an alias without an entry is sent to "None", which the server refuses.
    queue_.push_back({std::move(request->MailBody), addressBook_.LookupAddress(request->alias)});
    if (current_ == nullptr)
        startNext();
}

bool MailForwarder::idle() const {
    return current_ == nullptr && queue_.empty();
}

void MailForwarder::startNext() {
    if (queue_.empty())
        return;
    Request request = std::move(queue_.front());
    queue_.pop_front();
    // The mail text is composed when the server has accepted DATA: the date is then, and
    // signature.dat is read for this mail.
    SmtpDialogue dialogue(
        {settings_.MailAddress, request.MailRecipient},
        [this, request] { return composer_.MailBuffer(request.MailRecipient, request.MailBody); },
        delivery_.limits);
    current_ = new MailSession(settings_.Server, delivery_.port, std::move(dialogue), notices_, this);
    connect(current_, &MailSession::ended, this, [this] {
        current_->deleteLater();
        current_ = nullptr;
        startNext();
    });
    current_->StartMailSession();
}
