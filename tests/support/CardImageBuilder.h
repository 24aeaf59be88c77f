#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Builds MESSAGE.DAT images for tests: messages are given newest first and placed in slots, by
// default slot 1 onwards; the chain, the count and the first slot can be overridden to make
// malformed files.
class CardImageBuilder final {
public:
    struct Message {
        qint32 number = 1;
        quint8 state = 0x80;
        quint8 year = 30; // 2026
        quint8 month = 12, day = 20, hour = 10, minute = 0;
        char callType = 'A';
        QByteArray text; // code page 932 bytes, written as given (a NUL follows when it fits)
        int slot = 0;    // 0: next free slot
    };

    // Appends a message (older than those added before) and returns its slot.
    int add(Message m);
    // Convenience: a message with text given as characters (encoded to code page 932).
    int add(qint32 number, const QString& text, quint8 state = 0x80, char callType = 'A');

    CardImageBuilder& count(int c) {
        count_ = c;
        return *this;
    }
    CardImageBuilder& firstSlot(int s) {
        firstSlot_ = s;
        return *this;
    }
    CardImageBuilder& nextSlot(int slot, int next); // rewires one link of the chain
    CardImageBuilder& fileSlots(int n) { slots_ = n; return *this; } // slots in the file (at least the used)

    QByteArray build() const;
    // Writes the image as DIR/MESSAGE.DAT.
    bool writeTo(const QString& dir) const;

private:
    std::vector<Message> messages_;
    std::vector<std::pair<int, int>> rewired_;
    std::optional<int> count_;
    std::optional<int> firstSlot_;
    int slots_ = 0;
};
