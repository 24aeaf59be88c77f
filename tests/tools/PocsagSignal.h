#pragma once

// A POCSAG transmission made from scratch, as a sound file a pager decoder reads: the receiver's
// discriminator output at 1200 baud, 16-bit mono.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace pocsag {

struct Message {
    std::uint32_t address = 0; // 21 bits
    int function = 0;          // 0 to 3
    bool numeric = false;      // digits 4 bits each; otherwise 7-bit text
    QString text;
};

// The 32-bit codeword of 21 data bits: BCH(31,21) check bits and even parity added.
std::uint32_t codeword(std::uint32_t data21);

// Preamble, then batches of a sync word and eight frames of two codewords each.
std::vector<bool> transmission(const std::vector<Message>& messages);

// The bits as a WAV file: a 1 is the lower tone, a negative level after the discriminator.
QByteArray wav(const std::vector<bool>& bits, int sampleRate = 22050, int baud = 1200);

} // namespace pocsag
