// Code page 932: decode, encode, decode gives the same text, and nothing unencodable is written
// silently.

#include "FuzzCheck.h"
#include "text/Cp932.h"
#include "text/Cp932File.h"

#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes from a file or the card.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = cp932::decode(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    const cp932::Encoded encoded = cp932::encode(text);
    FUZZ_CHECK(encoded.complete);
    FUZZ_CHECK(cp932::decode(encoded.bytes) == text);

    // Text from the user: what encodes completely decodes back to itself; what does not is refused
    // by the saver, which then writes nothing.
    const QString typed = utf16Of(data, size);
    const cp932::Encoded typedBytes = cp932::encode(typed);
    bool encodable = true;
    for (QChar c : typed)
        encodable = encodable && cp932::canEncode(c.unicode());
    FUZZ_CHECK(typedBytes.complete == encodable);
    if (encodable) {
        FUZZ_CHECK(cp932::decode(typedBytes.bytes) == typed);
    } else {
        static const QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("refused.dat"));
        const cp932file::SaveResult saved = cp932file::save(path, typed);
        FUZZ_CHECK(!saved.ok && saved.hasUnencodable && !cp932::canEncode(saved.unencodable.unicode()));
        FUZZ_CHECK(!QFileInfo::exists(path));
    }
    return 0;
}
