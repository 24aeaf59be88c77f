#include "push/QtHttpCall.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QSslSocket>
#include <QUrl>

#include <cstring>

namespace {

// What the log keeps of a reply's body.
constexpr qsizetype kKeptBody = 512;

// The body as a device that can be read once: Qt Network sends a request again by itself when the
// connection drops before the answer, which for a webhook means a page delivered several times.
// A body that cannot be read a second time makes that a fault instead, and the outbox decides.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return bytes_.size() - at_ + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = std::min<qint64>(max, bytes_.size() - at_);
        std::memcpy(data, bytes_.constData() + at_, static_cast<size_t>(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

} // namespace

QtHttpCall::QtHttpCall() {
    // Each delivery is a request of its own; nothing is kept between them but the connection.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpCall::~QtHttpCall() {
    abort();
}

void QtHttpCall::start(const HttpRequest& request, std::function<void()> sent,
                       std::function<void(const HttpReply&)> done) {
    abort();
    sent_ = std::move(sent);
    done_ = std::move(done);
    requestSent_ = false;
    body_.clear();
    QNetworkRequest r{QUrl(request.url, QUrl::StrictMode)};
    // The system's store and the URL's host name check the server's certificate: Qt's default.
    r.setTransferTimeout(request.timeoutMs);
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    r.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    r.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new OneShotBody(request.body, this);
    reply_ = manager_.sendCustomRequest(r, request.method, body);
    body->setParent(reply_);
    connect(reply_, &QNetworkReply::uploadProgress, this, [this](qint64 bytesSent, qint64 total) {
        if (!requestSent_ && total > 0 && bytesSent == total) {
            requestSent_ = true;
            if (sent_)
                sent_();
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        if (body_.size() < kKeptBody)
            body_ += reply_->read(kKeptBody - body_.size());
    });
    connect(reply_, &QNetworkReply::finished, this, &QtHttpCall::finish);
}

void QtHttpCall::finish() {
    QNetworkReply* reply = reply_;
    if (reply == nullptr)
        return;
    reply_ = nullptr;
    reply->deleteLater();
    HttpReply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer means the whole request arrived, whatever the upload progress said.
    r.requestSent = requestSent_ || r.status != 0;
    r.retryAfter = reply->rawHeader("Retry-After");
    if (body_.size() < kKeptBody)
        body_ += reply->read(kKeptBody - body_.size());
    r.body = body_;
    // Qt's words for a connection that closed after the request went out are "Unknown error" (it
    // would have sent the body again, which the one-shot body refuses): said as what happened.
    if (r.status == 0)
        r.error = reply->error() == QNetworkReply::ContentReSendError
                      ? QStringLiteral("the connection closed before an answer came")
                      : reply->errorString();
    auto done = std::move(done_);
    sent_ = nullptr;
    if (done)
        done(r);
}

void QtHttpCall::abort() {
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    sent_ = nullptr;
    done_ = nullptr;
}

extern "C" Q_DECL_EXPORT HttpCall* vorlixCreateHttpCall() {
    return new QtHttpCall;
}

// Qt's TLS backend and its library are loaded at their first use, several milliseconds once a run.
extern "C" Q_DECL_EXPORT bool vorlixPreparePush() {
    return QSslSocket::supportsSsl();
}
