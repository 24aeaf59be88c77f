/*
 * Converts the bytes to UTF-16LE in one iconv call and builds the QString from the resulting byte
 * pairs.
 */
#include "support/SystemDecoder.h"

#include <iconv.h>

#include <vector>

std::optional<QString> iconvDecode(const char* encoding, const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-16LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Four bytes out for each byte in, plus 16: 10 bytes get 56. Output that did not fit would
    // count as a refusal.
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 4 + 16);
    QByteArray in = bytes;
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Without input, iconv writes out what it still holds back.
    const size_t flushed = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || flushed == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    const auto units = static_cast<qsizetype>((out.size() - outLeft) / 2);
    QString text(units, Qt::Uninitialized);
    // Low byte first: 0x42 0x30 becomes U+3042.
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(
            static_cast<char16_t>(static_cast<unsigned char>(out[static_cast<size_t>(2 * i)]) |
                                  static_cast<unsigned char>(out[static_cast<size_t>(2 * i + 1)]) << 8));
    return text;
}
