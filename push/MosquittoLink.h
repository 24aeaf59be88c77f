#pragma once

#include "push/PushTransports.h"

#include <QObject>
#include <QThread>

class MosquittoWorker;

// MqttLink on libmosquitto: the push module's broker end. libmosquitto's calls (the connection, its
// name look-up and TLS handshake, the reads and writes) run on a thread of the link's own, so the
// window thread never waits for a broker; the answers come back to it queued.
class MosquittoLink final : public QObject, public MqttLink {
    Q_OBJECT
public:
    MosquittoLink();
    ~MosquittoLink() override;

    void publish(const MqttBroker& broker, const QString& topic, const QByteArray& payload, int timeoutMs,
                 std::function<void()> sent, std::function<void(const MqttResult&)> done) override;
    void abort() override;

private:
    QThread thread_;
    MosquittoWorker* worker_ = nullptr;
    quint64 attempt_ = 0; // answers of an aborted publication are dropped
    std::function<void()> sent_;
    std::function<void(const MqttResult&)> done_;
};
