#include "PocsagSignal.h"

#include <QtEndian>

#include <bit>

namespace pocsag {

namespace {

constexpr std::uint32_t kSync = 0x7CD215D8;
constexpr std::uint32_t kIdle = 0x7A89C197;
constexpr int kPreambleBits = 576;

// 20 message bits into codewords, the first bit sent first.
void packBits(const std::vector<bool>& bits, std::vector<std::uint32_t>& out) {
    for (std::size_t at = 0; at < bits.size(); at += 20) {
        std::uint32_t data = 1; // the message flag
        for (std::size_t i = at; i < at + 20; ++i)
            data = data << 1 | (i < bits.size() && bits[i] ? 1u : 0u);
        out.push_back(codeword(data));
    }
}

std::vector<std::uint32_t> messageCodewords(const Message& m) {
    std::vector<bool> bits;
    if (m.numeric) {
        // Digits 0-9, then the code's five other signs; each 4 bits, least significant first. A short
        // last codeword is filled with blanks (0xC).
        static const QString signs = QStringLiteral("0123456789*U -)(");
        for (QChar c : m.text)
            for (int i = 0; i < 4; ++i)
                bits.push_back((static_cast<unsigned>(signs.indexOf(c)) >> i) & 1u);
        while (bits.size() % 20)
            for (int i = 0; i < 4; ++i)
                bits.push_back((0xCu >> i) & 1u);
    } else {
        for (QChar c : m.text)
            for (int i = 0; i < 7; ++i)
                bits.push_back((c.unicode() >> i) & 1u);
    }
    std::vector<std::uint32_t> words;
    packBits(bits, words);
    return words;
}

} // namespace

std::uint32_t codeword(std::uint32_t data21) {
    constexpr std::uint32_t generator = 0x769; // x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1
    std::uint32_t remainder = data21 << 10;
    for (int bit = 30; bit >= 10; --bit)
        if (remainder & (1u << bit))
            remainder ^= generator << (bit - 10);
    const std::uint32_t word = (data21 << 10 | (remainder & 0x3FF)) << 1;
    return word | (std::popcount(word) & 1u);
}

std::vector<bool> transmission(const std::vector<Message>& messages) {
    // An address codeword goes in the frame its three low bits name; its message follows directly,
    // running on through later frames and batches, and an idle word ends it.
    std::vector<std::uint32_t> words;
    for (const Message& m : messages) {
        const std::size_t frame = m.address & 7;
        while (words.size() % 16 != frame * 2)
            words.push_back(kIdle);
        words.push_back(codeword((m.address >> 3) << 2 | static_cast<std::uint32_t>(m.function)));
        const std::vector<std::uint32_t> body = messageCodewords(m);
        words.insert(words.end(), body.begin(), body.end());
        words.push_back(kIdle);
    }
    while (words.size() % 16)
        words.push_back(kIdle);

    std::vector<bool> bits;
    for (int i = 0; i < kPreambleBits; ++i)
        bits.push_back(i % 2 == 0);
    const auto send = [&](std::uint32_t w) {
        for (int i = 31; i >= 0; --i)
            bits.push_back((w >> i) & 1u);
    };
    for (std::size_t batch = 0; batch < words.size(); batch += 16) {
        send(kSync);
        for (std::size_t i = batch; i < batch + 16; ++i)
            send(words[i]);
    }
    for (int i = 0; i < 64; ++i) // a tail, so the decoder sees the last batch out
        bits.push_back(i % 2 == 0);
    return bits;
}

QByteArray wav(const std::vector<bool>& bits, int sampleRate, int baud) {
    const auto samples = static_cast<std::size_t>(bits.size() * static_cast<std::size_t>(sampleRate) /
                                                  static_cast<std::size_t>(baud));
    QByteArray data;
    data.reserve(static_cast<qsizetype>(samples * 2));
    for (std::size_t s = 0; s < samples; ++s) {
        const std::size_t bit = s * static_cast<std::size_t>(baud) / static_cast<std::size_t>(sampleRate);
        const qint16 level = bits[bit] ? -12000 : 12000;
        char le[2];
        qToLittleEndian(level, le);
        data.append(le, 2);
    }
    const auto u32 = [](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        return QByteArray(b, 4);
    };
    const auto u16 = [](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        return QByteArray(b, 2);
    };
    const auto rate = static_cast<quint32>(sampleRate);
    return QByteArray("RIFF") + u32(static_cast<quint32>(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) +
           u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" +
           u32(static_cast<quint32>(data.size())) + data;
}

} // namespace pocsag
