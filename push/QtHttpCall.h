/*
 * Carries one HTTP request at a time: start() first drops any request still under way, then
 * finish() hands the result to done_, unless abort() has cleared the callbacks.
 */
#pragma once

#include "push/PushTransports.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

class QNetworkReply;

// HttpCall on QNetworkAccessManager: the push module's webhook end.
class QtHttpCall final : public QObject, public HttpCall {
    Q_OBJECT
public:
    QtHttpCall();
    ~QtHttpCall() override;

    void start(const HttpRequest& request, std::function<void()> sent,
               std::function<void(const HttpReply&)> done) override;
    void abort() override;

private:
    void finish();

    QNetworkAccessManager manager_;
    // Null when no request is under way; finish() returns early on that.
    QPointer<QNetworkReply> reply_;
    std::function<void()> sent_;
    std::function<void(const HttpReply&)> done_;
    bool requestSent_ = false;
    QByteArray body_;
};
