// The ledger read back: a file that reads holds at most what it remembers, each a whole message
// key, and the ledger written from it reads the same; one that does not read is never taken for a
// shorter list, and its previous generation stands in.

#include "FuzzCheck.h"
#include "outbox/ForwardLedger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QList<CardMessageKey>> parsed = ForwardLedger::parse(bytes);
    if (parsed) {
        FUZZ_CHECK(parsed->size() <= ForwardLedger::kRemembered);
        for (const CardMessageKey& k : *parsed)
            FUZZ_CHECK(k.isValid() && CardMessageKey::fromText(k.text()) == k);
    }
    QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("examined.json"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ForwardLedger ledger(path);
    const ForwardLedger::Status status = ledger.load();
    FUZZ_CHECK((status == ForwardLedger::Status::Read) == parsed.has_value());
    if (!parsed)
        return 0;
    for (const CardMessageKey& k : *parsed)
        FUZZ_CHECK(ledger.knows(k) && ledger.recordedOnDisk(k));
    // One more message recorded: the file before it becomes the previous generation.
    const CardMessageKey added = CardMessageKey::ofText(QStringLiteral("fuzz"));
    FUZZ_CHECK(ledger.add(added, nullptr));
    QFile::remove(path);
    ForwardLedger back(path);
    FUZZ_CHECK(back.load() == ForwardLedger::Status::FellBack);
    for (const CardMessageKey& k : *parsed)
        FUZZ_CHECK(back.knows(k));
    return 0;
}
