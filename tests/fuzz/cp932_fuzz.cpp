// Code page 932: decode, encode, decode gives the same text, and nothing unencodable is written
// silently.

#include "FuzzCheck.h"
#include "text/AtomicSaver.h"
#include "text/Cp932.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The characters other systems give for JIS characters that Windows reads as others: they are
// written with the codes of those characters, so they read back as Windows has them.
QString asWindowsReadsIt(QString text) {
    static constexpr std::pair<char16_t, char16_t> kForms[] = {
        {u'\u301C', u'\uFF5E'}, {u'\u2212', u'\uFF0D'}, {u'\u2014', u'\u2015'}, {u'\u2016', u'\u2225'},
        {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'}};
    for (const auto& [other, windows] : kForms)
        text.replace(QChar(other), QChar(windows));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes from a file or the card.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = cp932::decode(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    const cp932::Encoded encoded = cp932::encode(text);
    FUZZ_CHECK(encoded.complete);
    FUZZ_CHECK(cp932::decode(encoded.bytes) == text);

    // Text from the user: what encodes completely decodes back to itself (the JIS forms of other
    // systems as Windows reads them); what does not is refused by the saver, which then writes nothing.
    const QString typed = utf16Of(data, size);
    const cp932::Encoded typedBytes = cp932::encode(typed);
    bool encodable = true;
    for (QChar c : typed)
        encodable = encodable && cp932::canEncode(c.unicode());
    FUZZ_CHECK(typedBytes.complete == encodable);
    if (encodable) {
        FUZZ_CHECK(cp932::decode(typedBytes.bytes) == asWindowsReadsIt(typed));
    } else {
        static const QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("refused.dat"));
        const atomicsaver::SaveResult saved = atomicsaver::saveCp932Text(path, typed);
        FUZZ_CHECK(!saved.ok && saved.hasUnencodable && !cp932::canEncode(saved.unencodable.unicode()));
        FUZZ_CHECK(!QFileInfo::exists(path));
    }
    return 0;
}
