#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct MessageRecord;

// Which pages a rule forwards. Empty members take every page.
struct RuleFilter {
    QString call;    // "A", "B" or "C"; empty: any call type
    QString keyword; // matched as a favourite channel's keyword is; empty: any text
    bool mailRequestsOnly = false; // only pages written "&alias&text"

    bool matches(const MessageRecord& message) const;
};

// A POST of the body template to a URL.
struct WebhookTarget {
    QString url;
    QString method = QStringLiteral("POST");
    QList<QPair<QString, QString>> headers; // in the file's order
    QString body;
    bool insecure = false; // plain http:// to a host other than loopback is allowed

    QString header(const QString& name) const;
    // The body is JSON (its Content-Type says so): the page's values are JSON-escaped in it.
    bool jsonBody() const;
    // The URL holds "{secret}": the rule's secret goes there (push/UrlSecret.h), not in a header.
    bool secretInUrl() const;
};

// A publication at QoS 1, retain off, of the page's fields as JSON.
struct MqttTarget {
    static constexpr int kPlainPort = 1883;
    static constexpr int kTlsPort = 8883;
    QString host;
    int port = kPlainPort;
    bool tls = false;
    QString caFile; // empty: the system's store
    QString user;   // empty: no login
    QString topic = QStringLiteral("vorlix/{call}");
    int qos = 1;
};

// A program started without a shell, with the argument templates and the page in its environment.
struct CommandTarget {
    static constexpr int kDefaultTimeoutSeconds = 30;
    QString program;
    QStringList args;
    int timeoutSeconds = kDefaultTimeoutSeconds;
};

// One rule of forward.json: a name, a filter, one target.
struct ForwardRule {
    enum class Kind { Webhook, Mqtt, Command };

    QString name;
    RuleFilter filter;
    Kind kind = Kind::Webhook;
    WebhookTarget webhook;
    MqttTarget mqtt;
    CommandTarget command;

    // The members of the file as read, those the program does not know included: written back with
    // the known ones put over them, so a hand-written key survives the editor.
    QJsonObject rawRule;
    QJsonObject rawFilter;
    QJsonObject rawTarget;

    // The keyring's key of the rule's secret (a webhook's bearer token, a broker's password).
    static QString secretKeyOf(const QString& ruleName) { return QStringLiteral("forward:") + ruleName; }
    QString secretKey() const { return secretKeyOf(name); }

    static QString kindName(Kind kind);
};
