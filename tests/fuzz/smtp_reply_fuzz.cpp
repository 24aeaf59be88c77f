// The SMTP reply reader: the same verdict whether the bytes arrive whole, in two pieces or one byte
// at a time, and never more than its bound held.

#include "FuzzCheck.h"
#include "mail/SmtpReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte says where the input splits in two and whether it repeats, to reach the bound.
    const std::size_t split = data[0] % (size - 1);
    const int repeats = data[0] & 0x80 ? 40 : 1;
    QByteArray reply;
    for (int i = 0; i < repeats; ++i)
        reply.append(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    SmtpReplyReader whole;
    whole.feed(reply);

    SmtpReplyReader halves;
    halves.feed(QByteArrayView(reply).first(static_cast<qsizetype>(split)));
    halves.feed(QByteArrayView(reply).sliced(static_cast<qsizetype>(split)));

    SmtpReplyReader bytes;
    for (char b : reply)
        bytes.feed(QByteArrayView(&b, 1));

    for (const SmtpReplyReader* r : {&halves, &bytes}) {
        FUZZ_CHECK(r->status() == whole.status());
        FUZZ_CHECK(r->status() != SmtpReplyReader::Status::Complete || r->code() == whole.code());
    }
    if (whole.status() == SmtpReplyReader::Status::Complete)
        FUZZ_CHECK(whole.code() >= 0 && whole.code() <= 999);
    // Still waiting after more than the bound is memory that grows without end.
    FUZZ_CHECK(whole.status() != SmtpReplyReader::Status::Incomplete ||
               reply.size() <= SmtpReplyReader::kMaxBytes);

    // Fed again after a reset, the reader judges as a fresh one.
    whole.reset();
    FUZZ_CHECK(whole.status() == SmtpReplyReader::Status::Incomplete);
    whole.feed(reply);
    FUZZ_CHECK(whole.status() == bytes.status());
    return 0;
}
