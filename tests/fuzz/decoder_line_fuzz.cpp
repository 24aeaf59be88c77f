// The pager decoder's lines that `vorlix-card feed` reads, and its accept file.

#include "FuzzCheck.h"
#include "tools/AcceptList.h"
#include "tools/DecoderLine.h"
#include "tools/PagerFeed.h"

// Uses one input as both kinds of text: each line goes through the parser, the cleaner and the
// conversion to card bytes, then the whole input is parsed again as an accept list, whatever the
// lines gave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    for (QStringView line : QStringView(text).split(u'\n')) {
        const feed::ParsedLine parsed = feed::parseDecoderLine(line);
        // A line gives either a page or a non-empty skipped text, never both and never neither;
        // empty lines are held to this too.
        FUZZ_CHECK(parsed.page.has_value() == parsed.skipped.isEmpty());
        if (!parsed.page)
            continue;
        FUZZ_CHECK(!parsed.page->addresses.empty());
        FUZZ_CHECK(!parsed.page->function || (*parsed.page->function >= 0 && *parsed.page->function <= 3));
        const QString clean = feed::cleanPageText(parsed.page->text);
        FUZZ_CHECK(!clean.endsWith(u' '));
        for (QChar c : clean)
            FUZZ_CHECK(c.category() != QChar::Other_Control);
        bool cut = false;
        const QByteArray bytes = feed::PagerFeed::cardText(clean, &cut);
        // The limit counts bytes after conversion, not characters of the cleaned text.
        FUZZ_CHECK(bytes.size() <= 100 && !bytes.contains('\0'));
    }

    QString error;
    if (const std::optional<feed::AcceptList> list = feed::AcceptList::parse(text, &error)) {
        // A page without a function, then both ends of the 0 to 3 range checked above.
        for (std::optional<int> function :
             {std::optional<int>(), std::optional<int>(0), std::optional<int>(3)}) {
            const std::optional<char> type = list->callTypeFor(1234567, function);
            FUZZ_CHECK(!type || *type == 'A' || *type == 'B' || *type == 'C');
        }
    } else {
        FUZZ_CHECK(error.startsWith(u"line "));
    }
    return 0;
}
