/*
 * Publishes MQTT messages from a worker thread and hands the answers back through queued signals.
 * MosquittoLink numbers each publication and passes it to MosquittoWorker, which connects if it
 * must, sends, and waits for the PUBACK. sentOut and ended carry the number back, so answers to an
 * older publication are ignored. The worker drives libmosquitto from Qt's event loop with socket
 * notifiers and a one-second timer. It handles one publication at a time, and an accepted
 * connection can serve the next one to the same broker.
 */
#include "push/MosquittoLink.h"

#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// How long a connection with nothing to send is kept before it is closed.
constexpr int kIdleCloseMs = 60000;
// The keep-alive the broker is told: a ping after this many seconds of silence.
constexpr int kKeepAliveSeconds = 30;
// Where Debian keeps the system's certificate store, for a broker's TLS without a CA file of its own.
const char* const kSystemCaFile = "/etc/ssl/certs/ca-certificates.crt";

// Each link has its own thread, so two may get here at once; mosquitto_lib_init() is not
// thread-safe and must run once per process.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString connackText(int rc) {
    return QString::fromUtf8(mosquitto_connack_string(rc));
}

QString errorText(int rc) {
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

// Lives on the link's thread: every libmosquitto call is made here.
class MosquittoWorker final : public QObject {
    Q_OBJECT
public:
    ~MosquittoWorker() override { drop(); }

    // One publication: connects first when there is no connection to this broker.
    void publish(quint64 attempt, const MqttBroker& broker, const QString& topic, const QByteArray& payload,
                 int timeoutMs) {
        attempt_ = attempt;
        topic_ = topic.toUtf8();
        payload_ = payload;
        sent_ = false;
        mid_ = -1;
        // Otherwise the idle close could cut the connection in the middle of this publication.
        idle_.stop();
        deadline_.start(timeoutMs);
        // Only an accepted connection to the same broker is used at once. After open() succeeds
        // connected_ is still false, since the CONNACK is read later through the notifier.
        if (mosq_ == nullptr || !(broker == broker_) || !connected_) {
            if (mosq_ != nullptr && !(broker == broker_))
                drop();
            if (mosq_ == nullptr && !open(broker))
                return;
            if (!connected_)
                return; // published when the CONNACK comes
        }
        send();
    }

    // With attempt_ at 0, a queued step of onConnect() neither sends nor reports the abandoned
    // publication.
    void stop() {
        deadline_.stop();
        attempt_ = 0;
        drop();
    }

signals:
    void sentOut(quint64 attempt);
    void ended(quint64 attempt, const MqttResult& result);

private:
    bool open(const MqttBroker& broker) {
        initLibrary();
        broker_ = broker;
        // A null client id lets libmosquitto make one, which it allows only with a clean session
        // (true). The last argument comes back as self in the callbacks, which capture nothing so
        // that they convert to C function pointers.
        mosq_ = mosquitto_new(nullptr, true, this);
        if (mosq_ == nullptr)
            return fail(QStringLiteral("cannot make an MQTT client"));
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            static_cast<MosquittoWorker*>(self)->onConnect(rc);
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int mid) {
            static_cast<MosquittoWorker*>(self)->onPublish(mid);
        });
        mosquitto_disconnect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            static_cast<MosquittoWorker*>(self)->onDisconnect(rc);
        });
        if (!broker.user.isEmpty()) {
            const QByteArray user = broker.user.toUtf8();
            const QByteArray password = broker.password.toUtf8();
            mosquitto_username_pw_set(mosq_, user.constData(), broker.password.isEmpty() ? nullptr : password.constData());
        }
        if (broker.tls) {
            // The broker's certificate is checked against the CA file the user names, else the
            // system's store, and against the host name connected to.
            const QByteArray ca = broker.caFile.isEmpty() ? QByteArray(kSystemCaFile) : broker.caFile.toLocal8Bit();
            int rc = mosquitto_tls_set(mosq_, ca.constData(), nullptr, nullptr, nullptr, nullptr);
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr);
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_tls_insecure_set(mosq_, false);
            if (rc != MOSQ_ERR_SUCCESS)
                return fail(QStringLiteral("TLS cannot be set up with %1: %2")
                                .arg(QString::fromLocal8Bit(ca), errorText(rc)));
        }
        const QByteArray host = broker.host.toUtf8();
        // Blocking, but on this thread: the name look-up, the TCP connection and the TLS handshake.
        const int rc = mosquitto_connect(mosq_, host.constData(), broker.port, kKeepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("cannot connect to %1:%2: %3")
                            .arg(broker.host)
                            .arg(broker.port)
                            .arg(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno)) : errorText(rc)));
        const int fd = mosquitto_socket(mosq_);
        read_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(read_.get(), &QSocketNotifier::activated, this, [this] { loop(mosquitto_loop_read(mosq_, 1)); });
        write_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        connect(write_.get(), &QSocketNotifier::activated, this, [this] { loop(mosquitto_loop_write(mosq_, 1)); });
        // Keep-alive pings are handled in mosquitto_loop_misc(), which no socket event would call
        // on a silent connection.
        misc_.start(1000);
        flushWrites();
        return true;
    }

    // After every read or write: a fault ends the connection, what is left to write is waited for.
    void loop(int rc) {
        if (mosq_ == nullptr)
            return;
        if (rc != MOSQ_ERR_SUCCESS) {
            // Read before drop(), whose calls may change errno.
            const QString why = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno)) : errorText(rc);
            drop();
            fail(QStringLiteral("connection lost: ") + why);
            return;
        }
        flushWrites();
    }

    // A socket is writable nearly all the time, so the write notifier is on only while
    // libmosquitto has bytes waiting; left on, it would fire without pause. Once the message has
    // its id and nothing is pending, sentOut goes out, and sent_ keeps it to once per publication.
    void flushWrites() {
        if (mosq_ == nullptr)
            return;
        const bool pending = mosquitto_want_write(mosq_);
        if (write_)
            write_->setEnabled(pending);
        if (!pending && mid_ >= 0 && !sent_) {
            sent_ = true;
            emit sentOut(attempt_);
        }
    }

    void send() {
        const int rc = mosquitto_publish(mosq_, &mid_, topic_.constData(), static_cast<int>(payload_.size()),
                                         payload_.constData(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            mid_ = -1;
            drop();
            fail(QStringLiteral("cannot publish: ") + errorText(rc));
            return;
        }
        loop(mosquitto_loop_write(mosq_, 1));
    }

    void onConnect(int rc) {
        if (rc != 0) {
            const QString why = QStringLiteral("the broker refused the connection: ") + connackText(rc);
            // Dropped after the callback returns: libmosquitto is inside its read.
            QMetaObject::invokeMethod(this, [this, why] { drop(); fail(why); }, Qt::QueuedConnection);
            return;
        }
        connected_ = true;
        // Published after the callback returns: libmosquitto is inside its read.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again when the queued call runs: the connection may have gone, the
                // attempt may have ended, or a publish() that found connected_ set may have sent
                // already, which mid_ >= 0 shows.
                if (mosq_ != nullptr && connected_ && attempt_ != 0 && mid_ < 0)
                    send();
            },
            Qt::QueuedConnection);
    }

    // At QoS 1 libmosquitto calls this when the PUBACK arrives. The connection stays open and the
    // idle timer starts.
    void onPublish(int mid) {
        if (mid != mid_ || attempt_ == 0)
            return;
        mid_ = -1;
        deadline_.stop();
        idle_.start(kIdleCloseMs);
        const quint64 attempt = std::exchange(attempt_, 0);
        emit ended(attempt, {true, true, QStringLiteral("PUBACK")});
    }

    void onDisconnect(int rc) {
        connected_ = false;
        Q_UNUSED(rc);
    }

    // Reports an attempt's failure at most once: attempt_ goes to 0, so a second call emits
    // nothing. The result carries sent_, which tells whether the message had been written out. The
    // return value lets open() end with it directly.
    bool fail(const QString& why) {
        deadline_.stop();
        if (attempt_ != 0) {
            const quint64 attempt = std::exchange(attempt_, 0);
            emit ended(attempt, {false, sent_, why});
        }
        mid_ = -1;
        return false;
    }

    // The notifiers go before mosquitto_destroy() closes the socket they watch. attempt_ and
    // deadline_ are left alone, so a caller that gives up a publication follows with fail() or
    // clears them itself.
    void drop() {
        misc_.stop();
        idle_.stop();
        read_.reset();
        write_.reset();
        if (mosq_ != nullptr) {
            if (connected_)
                mosquitto_disconnect(mosq_);
            mosquitto_destroy(mosq_);
            mosq_ = nullptr;
        }
        connected_ = false;
    }

public:
    MosquittoWorker() {
        // Member timers are not children by themselves. As children they follow the worker in
        // moveToThread(), and a QTimer can only be started from its own thread.
        misc_.setParent(this);
        idle_.setParent(this);
        deadline_.setParent(this);
        idle_.setSingleShot(true);
        deadline_.setSingleShot(true);
        connect(&misc_, &QTimer::timeout, this, [this] {
            if (mosq_ != nullptr)
                loop(mosquitto_loop_misc(mosq_));
        });
        connect(&idle_, &QTimer::timeout, this, [this] { drop(); });
        connect(&deadline_, &QTimer::timeout, this, [this] {
            drop();
            fail(QStringLiteral("no answer from the broker in time"));
        });
    }

private:
    mosquitto* mosq_ = nullptr;
    MqttBroker broker_;
    bool connected_ = false;
    std::unique_ptr<QSocketNotifier> read_;
    std::unique_ptr<QSocketNotifier> write_;
    QTimer misc_;
    QTimer idle_;
    QTimer deadline_;
    quint64 attempt_ = 0;
    QByteArray topic_;
    QByteArray payload_;
    // libmosquitto's id of the message awaiting its PUBACK, -1 when there is none.
    int mid_ = -1;
    bool sent_ = false;
};

MosquittoLink::MosquittoLink() {
    // Made without a parent, since moveToThread() refuses an object that has one; the thread's
    // finished signal deletes it instead.
    worker_ = new MosquittoWorker;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &MosquittoWorker::sentOut, this, [this](quint64 attempt) {
        if (attempt == attempt_ && sent_)
            std::exchange(sent_, nullptr)();
    });
    connect(worker_, &MosquittoWorker::ended, this, [this](quint64 attempt, const MqttResult& result) {
        if (attempt != attempt_ || !done_)
            return;
        sent_ = nullptr;
        // The callback is taken out before it is called, so it may start another publish() without
        // having the new callback wiped afterwards.
        std::exchange(done_, nullptr)(result);
    });
    thread_.start();
}

MosquittoLink::~MosquittoLink() {
    abort();
    thread_.quit();
    // Waits for a blocking connect to return; the worker's deletion on its own thread then closes
    // the connection.
    thread_.wait();
}

void MosquittoLink::publish(const MqttBroker& broker, const QString& topic, const QByteArray& payload, int timeoutMs,
                            std::function<void()> sent, std::function<void(const MqttResult&)> done) {
    const quint64 attempt = ++attempt_;
    sent_ = std::move(sent);
    done_ = std::move(done);
    QMetaObject::invokeMethod(worker_, [w = worker_, attempt, broker, topic, payload, timeoutMs] {
        w->publish(attempt, broker, topic, payload, timeoutMs);
    });
}

void MosquittoLink::abort() {
    ++attempt_;
    sent_ = nullptr;
    done_ = nullptr;
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->stop(); });
}

// The C name can be looked up at run time without C++ mangling. The link is not kept here: the
// caller owns it.
extern "C" Q_DECL_EXPORT MqttLink* vorlixCreateMqttLink() {
    return new MosquittoLink;
}

#include "MosquittoLink.moc"
