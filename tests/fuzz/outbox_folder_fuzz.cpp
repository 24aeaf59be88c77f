// The outbox loaded over a folder of files cut from the input: never more than one mail per file, a
// file that is not a whole sendable mail is moved aside to failed/, and the others still load.

#include "FuzzCheck.h"
#include "mail/Outbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Files are separated by the byte 0xFF; the first byte of each says what it is named after
    // (its own id, or another file's).
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> files = input.split('\xFF').mid(0, 8);
    QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    QStringList names;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QStringLiteral("%1.mail").arg(i + 1, 12, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write(files[i]);
        names.append(name);
    }
    Outbox outbox(dir.path());
    const Outbox::Loaded loaded = outbox.load();
    FUZZ_CHECK(loaded.mails.size() + loaded.damaged.size() == names.size());
    QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.mail")}, QDir::Files, QDir::Name);
    FUZZ_CHECK(left.size() == loaded.mails.size());
    for (const OutboxMail& m : loaded.mails) {
        FUZZ_CHECK(left.contains(m.id + Outbox::kSuffix));
        left.removeAll(m.id + Outbox::kSuffix); // one mail per file
    }
    FUZZ_CHECK(left.isEmpty());
    for (const Outbox::Damaged& d : loaded.damaged)
        FUZZ_CHECK(QFile::exists(QDir(outbox.failedFolder()).filePath(d.name + Outbox::kDamagedSuffix)));
    // A new id comes after every one in use.
    FUZZ_CHECK(outbox.nextId() > names.constLast().chopped(Outbox::kSuffix.size()) || names.isEmpty());
    return 0;
}
