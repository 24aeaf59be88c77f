// The card's message file, read as the program reads MESSAGE.DAT, and the list lines made of it.

#include "FuzzCheck.h"
#include "store/CardFile.h"
#include "store/MessageListLine.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CardFileHeader header;
    std::vector<MessageRecord> table(kMessageTableSize);
    const int count = cardfile::parseCardFile(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), header, table);

    FUZZ_CHECK(count >= 0 && count <= kMessageTableSize);
    // Every message read is a whole slot inside the file.
    const auto wholeSlots =
        size < cardfile::kHeaderSize ? 0 : (size - cardfile::kHeaderSize) / cardfile::kSlotSize;
    FUZZ_CHECK(static_cast<std::size_t>(count) <= wholeSlots);
    for (int line = 0; line < count; ++line) {
        const MessageRecord& record = table[static_cast<std::size_t>(count - 1 - line)];
        FUZZ_CHECK(record.Text.size() == MessageRecord::kTextLength);
        // 124 columns: the marker takes two in the list's font, whether it is "♪", "〆" or two blanks.
        const QString text = formatListLine(record, line + 1);
        const QString marker = listMarker(record.State);
        FUZZ_CHECK(text.startsWith(marker) && (marker.size() == 1 || marker.size() == 2));
        FUZZ_CHECK(2 + text.size() - marker.size() == 124);
    }

    // Read again through the slots of that reading, after a change to every third byte past the
    // header: the table is the one a fresh reading gives.
    DecodedSlots known;
    const QByteArrayView file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    cardfile::parseCardFile(file, header, table, &known);
    QByteArray changed = file.toByteArray();
    for (qsizetype i = cardfile::kHeaderSize; i < changed.size(); i += 3)
        changed[i] = static_cast<char>(changed[i] ^ 0x41);
    const int again = cardfile::parseCardFile(changed, header, table, &known);
    std::vector<MessageRecord> fresh(kMessageTableSize);
    FUZZ_CHECK(cardfile::parseCardFile(changed, header, fresh) == again);
    for (int p = 0; p < again; ++p)
        FUZZ_CHECK(table[static_cast<std::size_t>(p)].Text == fresh[static_cast<std::size_t>(p)].Text);

    // The same two readings in 16-byte pieces, whatever the processor has.
    DecodedSlots sixteen;
    std::vector<MessageRecord> narrow(kMessageTableSize);
    cardfile::parseCardFile(file, header, narrow, &sixteen, cardfile::Pieces::Sixteen);
    FUZZ_CHECK(cardfile::parseCardFile(changed, header, narrow, &sixteen, cardfile::Pieces::Sixteen) == again);
    for (int p = 0; p < again; ++p)
        FUZZ_CHECK(narrow[static_cast<std::size_t>(p)].Text == fresh[static_cast<std::size_t>(p)].Text);
    return 0;
}
