#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <functional>

// The network ends of the webhook and MQTT targets: Qt Network's HTTP and TLS, and libmosquitto, in
// the push module that the program loads for its first webhook or broker delivery
// (push/PushModule.h), so that a program without such rules does not load them. What an answer
// means for the delivery is decided by the targets, which know nothing of these libraries. The
// callbacks come on the thread that made the call, from its event loop, never inside a call.

struct HttpRequest {
    QString url;
    QByteArray method = "POST";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 30000;
};

struct HttpReply {
    bool requestSent = false; // the request went out whole before the answer or the fault
    int status = 0;           // 0: no HTTP answer (see error)
    QByteArray retryAfter;    // the Retry-After header as it came
    QByteArray body;          // the start of the reply's body, for the log
    QString error;            // what went wrong, when no answer came
};

// One HTTP request: https:// with the server's certificate checked against the system's store and
// the URL's host name; no redirect followed.
class HttpCall {
public:
    virtual ~HttpCall() = default;
    virtual void start(const HttpRequest& request, std::function<void()> sent,
                       std::function<void(const HttpReply&)> done) = 0;
    // Drops the request at once; no callback follows.
    virtual void abort() = 0;
};

struct MqttBroker {
    QString host;
    quint16 port = 1883;
    bool tls = false;
    QString caFile; // empty: the system's store
    QString user;   // empty: no login
    QString password;
    friend bool operator==(const MqttBroker&, const MqttBroker&) = default;
};

struct MqttResult {
    bool delivered = false; // the broker's PUBACK came
    bool sent = false;      // the PUBLISH went out whole
    QString detail;         // the broker's answer or what went wrong
};

// A connection to a broker, made at the first publication and kept for the next ones; each
// publication is QoS 1 with retain off, and delivered when the broker's PUBACK arrives. One
// publication at a time.
class MqttLink {
public:
    virtual ~MqttLink() = default;
    virtual void publish(const MqttBroker& broker, const QString& topic, const QByteArray& payload,
                         int timeoutMs, std::function<void()> sent, std::function<void(const MqttResult&)> done) = 0;
    // Drops the publication under way and the connection; no callback follows.
    virtual void abort() = 0;
};

// The C names of the module's exports: HttpCall* vorlixCreateHttpCall(), MqttLink* vorlixCreateMqttLink().
inline constexpr const char* kCreateHttpCall = "vorlixCreateHttpCall";
inline constexpr const char* kCreateMqttLink = "vorlixCreateMqttLink";
// bool vorlixPreparePush(): Qt's TLS backend and its library loaded for the webhooks. Safe on any thread.
inline constexpr const char* kPreparePush = "vorlixPreparePush";
