/*
 * Lays out a message file in memory: a 21-byte header, then 120-byte slots, each starting with the
 * number of the next slot in the chain. The order in which messages are added makes the chain,
 * while slot numbers only fix positions, so the two can differ. Overrides are stored apart and
 * take effect in build(), which leaves the builder unchanged.
 */
#include "CardImageBuilder.h"

#include "text/Cp932.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {
void put16(QByteArray& b, qsizetype at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(QByteArray& b, qsizetype at, qint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF);
}
} // namespace

int CardImageBuilder::add(Message m) {
    if (m.slot == 0) {
        int used = 0;
        // One past the highest slot in use, so gaps stay open: after slots 3 and 1 the next is 4.
        for (const Message& x : messages_)
            used = std::max(used, x.slot);
        m.slot = used + 1;
    }
    messages_.push_back(m);
    return m.slot;
}

int CardImageBuilder::add(qint32 number, const QString& text, quint8 state, char callType) {
    Message m;
    m.number = number;
    m.text = cp932::encode(text).bytes;
    m.state = state;
    m.callType = callType;
    return add(m);
}

CardImageBuilder& CardImageBuilder::nextSlot(int slot, int next) {
    rewired_.emplace_back(slot, next);
    return *this;
}

QByteArray CardImageBuilder::build() const {
    int slotCount = slots_;
    for (const Message& m : messages_)
        slotCount = std::max(slotCount, m.slot);
    QByteArray b(21 + slotCount * 120, '\0');
    const int first = firstSlot_ ? *firstSlot_ : (messages_.empty() ? 0 : messages_.front().slot);
    put16(b, 2, first);
    put16(b, 10, count_ ? *count_ : static_cast<int>(messages_.size()));
    for (size_t i = 0; i < messages_.size(); ++i) {
        const Message& m = messages_[i];
        const qsizetype at = 21 + static_cast<qsizetype>(m.slot - 1) * 120;
        // Slots count from 1, which leaves 0 to end the chain.
        const int next = i + 1 < messages_.size() ? messages_[i + 1].slot : 0;
        put16(b, at, next);
        b[at + 6] = static_cast<char>(m.state);
        put32(b, at + 7, m.number);
        b[at + 11] = static_cast<char>(m.year);
        b[at + 12] = static_cast<char>(m.month);
        b[at + 13] = static_cast<char>(m.day);
        b[at + 14] = static_cast<char>(m.hour);
        b[at + 15] = static_cast<char>(m.minute);
        b[at + 17] = m.callType;
        // Text starts at byte 19 of its slot, so 101 bytes just reach the end (19 + 101 = 120);
        // more would run into the next slot.
        const qsizetype n = std::min<qsizetype>(m.text.size(), 101);
        for (qsizetype k = 0; k < n; ++k)
            b[at + 19 + k] = m.text[k];
    }
    // Applied last so that these links replace the messages' own. Rewiring does not enlarge the
    // image, so the slot must already lie within it.
    for (const auto& [slot, next] : rewired_)
        put16(b, 21 + static_cast<qsizetype>(slot - 1) * 120, next);
    return b;
}

bool CardImageBuilder::writeTo(const QString& dir) const {
    QFile f(QDir(dir).filePath(QStringLiteral("MESSAGE.DAT")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(build()) >= 0;
}
