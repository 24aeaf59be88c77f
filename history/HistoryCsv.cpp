/*
 * Turns archive pages into CSV bytes and runs an export of a query's pages on a thread of its own.
 * The free functions build one record at a time: field() guards and quotes a value, line() joins
 * the fields, and the encoding is applied last to the whole record. HistoryExport::run() streams
 * pages from its own archive connection through a buffer into a QSaveFile, and reports back only
 * by calls queued to the object's thread. The atomic cancel flag is what the two threads share
 * while it runs.
 */
#include "history/HistoryCsv.h"

#include "history/HistoryArchive.h"
#include "text/Cp932.h"

#include <QSaveFile>
#include <QThread>

namespace historycsv {
namespace {

QByteArray encoded(const QString& text, Encoding encoding) {
    // The texts came from the card in code page 932, so each can go back to it.
    return encoding == Encoding::Cp932 ? cp932::encode(text).bytes : text.toUtf8();
}

} // namespace

// The apostrophe goes in before the quoting, so it ends up inside the quotes: =A,"B" becomes
// "'=A,""B""".
QString field(const QString& value) {
    QString v = value;
    // A spreadsheet takes a cell that begins with = + - or @ as a formula; a page's text comes from
    // anyone who can page the card, so such a text gets a leading apostrophe, which spreadsheets show
    // as text and do not display.
    if (!v.isEmpty() && (v[0] == u'=' || v[0] == u'+' || v[0] == u'-' || v[0] == u'@'))
        v.prepend(u'\'');
    if (v.contains(u',') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r')) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too.
        v.replace(u'"', QStringLiteral("\"\""));
        return u'"' + v + u'"';
    }
    return v;
}

QString stateText(const HistoryPage& page) {
    // Both 0x40 and 0xC0 count as protected and only 0x00 as unread; every other value falls
    // through to read.
    QString s = page.state == 0x40 || page.state == 0xC0 ? QStringLiteral("保護")
                : page.state == 0x00                      ? QStringLiteral("未読")
                                                          : QStringLiteral("既読");
    if (!page.onCard)
        s += QStringLiteral("・削除済");
    return s;
}

QByteArray header(Encoding encoding) {
    const QByteArray names = encoded(QStringLiteral("日時,コール,状態,本文\r\n"), encoding);
    return encoding == Encoding::Utf8WithBom ? QByteArray("\xEF\xBB\xBF") + names : names;
}

QByteArray line(const HistoryPage& page, Encoding encoding) {
    // Date and state skip field() because their fixed forms hold no comma, quote or line end; the
    // call type comes from the page and may be any character.
    const QString text = page.dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm")) + u',' +
                         field(QString(QChar(char16_t{page.callType}))) + u',' + stateText(page) + u',' + field(page.text) +
                         QStringLiteral("\r\n");
    return encoded(text, encoding);
}

} // namespace historycsv

HistoryExport::HistoryExport(QString archivePath, HistoryQuery query, QString file, historycsv::Encoding encoding,
                             QObject* parent)
    : QObject(parent), archivePath_(std::move(archivePath)), query_(std::move(query)), file_(std::move(file)),
      encoding_(encoding) {}

HistoryExport::~HistoryExport() {
    cancel();
    // The thread's lambda uses this object's members, so they must outlive it. The pointer is null
    // when start() was never called.
    if (thread_)
        thread_->wait();
}

void HistoryExport::start() {
    // Call once per object: a second call would destroy the QThread of the first, which may still
    // be running.
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("history export"));
    thread_->start();
}

void HistoryExport::cancel() { cancelled_ = true; }

void HistoryExport::run() {
    auto finish = [this](bool ok, bool cancelled, const QString& error, qint64 written) {
        QMetaObject::invokeMethod(
            this, [this, ok, cancelled, error, written] { emit finished(ok, cancelled, error, written); },
            Qt::QueuedConnection);
    };
    HistoryArchive archive;
    const HistoryArchive::Opened opened = archive.openForReading(archivePath_);
    if (opened.status != HistoryArchive::Status::Ok)
        return finish(false, false, opened.error, 0);
    const qint64 total = archive.count(query_).value_or(0);
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly))
        return finish(false, false, out.errorString(), 0);
    qint64 written = 0;
    bool writeFailed = out.write(historycsv::header(encoding_)) < 0;
    QByteArray buffer;
    const bool read = archive.forEach(query_, [&](const HistoryPage& page) {
        buffer += historycsv::line(page, encoding_);
        ++written;
        if (buffer.size() >= 64 * 1024) {
            // A failure sticks: once set, no later write is tried and the callback below ends the
            // reading.
            writeFailed = writeFailed || out.write(buffer) < 0;
            buffer.clear();
        }
        if (written % 2000 == 0)
            QMetaObject::invokeMethod(this, [this, written, total] { emit progress(written, total); },
                                      Qt::QueuedConnection);
        return !cancelled_ && !writeFailed;
    });
    if (cancelled_) {
        out.cancelWriting();
        return finish(false, true, QString(), written);
    }
    writeFailed = writeFailed || out.write(buffer) < 0;
    if (!read || writeFailed) {
        // The error text is taken before cancelWriting(), which sets an error of its own.
        const QString error = writeFailed ? out.errorString() : QStringLiteral("履歴を読めません");
        out.cancelWriting();
        return finish(false, false, error, written);
    }
    if (!out.commit())
        return finish(false, false, out.errorString(), written);
    // The last step rarely falls on a multiple of 2000: 4500 pages report 2000, 4000 and then 4500
    // here.
    QMetaObject::invokeMethod(this, [this, written, total] { emit progress(written, total); }, Qt::QueuedConnection);
    finish(true, false, QString(), written);
}
