#pragma once

#include <QHashFunctions>
#include <QString>

struct MessageRecord;

// What tells one card message from another across runs: its number, its date and time, and a hash
// of its text. Numbers alone repeat once the card has been cleared.
struct CardMessageKey {
    qint32 number = 0;
    QString time; // "yyyy-MM-dd hh:mm" as the card gives it
    QString hash; // the first 16 hex digits of the SHA-256 of the text (101 characters, UTF-8)

    static CardMessageKey of(const MessageRecord& message);
    // A text that did not come from the card (no number, no time).
    static CardMessageKey ofText(const QString& text);

    // "number time hash", one token each but the time, which holds a blank; parsed by fromText.
    QString text() const;
    static CardMessageKey fromText(const QString& text);

    bool isValid() const { return !hash.isEmpty(); }
    friend bool operator==(const CardMessageKey&, const CardMessageKey&) = default;
};

// Keys in a QSet or QHash: the number and the text's hash tell them apart (equal keys share both).
inline size_t qHash(const CardMessageKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.number, key.hash);
}
