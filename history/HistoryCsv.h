#pragma once

#include "history/HistoryPage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

// The archive's pages as CSV: a header line, then one line per page with its date and time (ISO 8601,
// the card's local time), call type, state and text; CR LF line ends; a field that holds a comma, a
// quote or a line end is quoted, its quotes doubled.
namespace historycsv {

enum class Encoding { Utf8WithBom, Cp932 };

QByteArray header(Encoding encoding);
QByteArray line(const HistoryPage& page, Encoding encoding);
// One field as it is written.
QString field(const QString& value);
// The state column: 未読, 既読 or 保護, and 削除済 for a page gone from its card.
QString stateText(const HistoryPage& page);

} // namespace historycsv

// An export of the pages of a query from the archive to a CSV file, on a thread and a connection of
// its own. The file is written atomically: it appears whole when the export ends, and a cancelled or
// failed export leaves what was there before.
class HistoryExport final : public QObject {
    Q_OBJECT
public:
    HistoryExport(QString archivePath, HistoryQuery query, QString file, historycsv::Encoding encoding,
                  QObject* parent = nullptr);
    ~HistoryExport() override;

    void start();
    // Stops the export; finished reports it cancelled.
    void cancel();

signals:
    void progress(qint64 written, qint64 total);
    // `error` is empty on success and when cancelled.
    void finished(bool ok, bool cancelled, const QString& error, qint64 written);

private:
    void run();

    QString archivePath_;
    HistoryQuery query_;
    QString file_;
    historycsv::Encoding encoding_;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<QThread> thread_;
};
