#pragma once

#include "outbox/CardMessageKey.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct MessageRecord;

// What a forwarding rule sends of a page: the fields its templates, its MQTT payload and its
// command's environment carry, all as text.
struct PageFields {
    QString station; // "StationName": which program saw the page
    QString number;  // the card's message number
    QString date;    // yyyy-MM-dd
    QString time;    // HH:mm
    QString call;    // "A", "B" or "C"
    QString state;   // "unread", "read" or "protected", as the channel tree sorts them
    QString text;    // the text as the list shows it, trailing blanks removed
    CardMessageKey key;

    static PageFields of(const MessageRecord& message, const QString& station);

    // The names of the fields, in the order the payload and the environment give them.
    static const QStringList& names();
    // The field of this name; empty for a name that is none of them.
    QString value(QStringView name) const;

    // {"station": ..., ..., "key": "number date time hash"}: a subscriber drops repeats by the key.
    QJsonObject toJson() const;
    static std::optional<PageFields> fromJson(const QJsonObject& object);

    // VORLIX_STATION=..., VORLIX_NUMBER=..., one per field.
    QStringList environment() const;
};
