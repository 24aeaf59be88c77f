#pragma once

#include "history/HistoryArchive.h"
#include "history/HistoryPage.h"
#include "platform/Prompts.h"
#include "store/MessageRecord.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Notices;

// The archive as the program uses it, from the window thread; the work runs on two threads of its
// own. One records: it owns the writing connection, records each reading of the card, prunes once a
// day and replaces a damaged file. The other searches on a reading connection of its own, so a
// search never waits for a recording and a new search stops the one before it. Nothing here waits
// on either thread, and nothing on them waits on a person: the boxes are notices.
class History final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    static inline const QString kDamagedText =
        QStringLiteral("履歴ファイルが壊れているか、このプログラムのものではありません。\n%1 に移して、新しい履歴を始めました。");
    static inline const QString kDiskFullText =
        QStringLiteral("ディスクがいっぱいのため、履歴の記録を止めました。\nこれまでに記録した履歴はそのまま残っています。");
    static inline const QString kCannotOpenText = QStringLiteral("履歴ファイル %1 を開けません。\n%2");
    static inline const QString kCaption = QStringLiteral("Vorlix");

    // `path`: history.sqlite in the program's data folder.
    History(QString path, Notices& notices, QObject* parent = nullptr);
    ~History() override;

    // Opens the archive on the recording thread; readings given before are recorded once it is open.
    void open();
    const QString& path() const { return path_; }
    bool isOpen() const { return searchable_; }

    // A reading of the card in `folder` (the first `count` records of the table, newest first),
    // copied and recorded on the recording thread. `today` and `historyDays` ("HistoryDays", 0 for
    // ever) decide what is kept: a page stays for that many days after its day.
    void recordReading(const QString& folder, const std::vector<MessageRecord>& table, int count, QDate today,
                       int historyDays);

    // Starts a search: the first page of results arrives through pageReady, then the count through
    // counted. A search started stops the one before; their results never arrive.
    quint64 search(const HistoryQuery& query);
    // The next page of the search `generation`, older than the page `beforeId`.
    void fetchMore(quint64 generation, qint64 beforeId);

    // For waiting in tests and in the import: runs `done` on this thread once everything asked of the
    // recording thread so far has been done.
    void whenRecorded(std::function<void()> done);

signals:
    void opened();
    void pageReady(quint64 generation, const std::vector<HistoryPage>& pages, bool last);
    // `elapsedMs`: from the start of the search to its count.
    void counted(quint64 generation, qint64 count, qint64 elapsedMs);
    void recorded(int added, int changed);

private:
    void onRecorderOpened(const HistoryArchive::Opened& opened);
    void reportOnce(bool& shown, const QString& text);
    void openSearcher();
    // Starts the recorder and search threads unless they run already.
    void startThreads();
    // On the search thread: the page of results before `beforeId` (none: the first), handed to the
    // window thread as pageReady; its length, or nothing when a newer search came meanwhile or this
    // one was interrupted.
    std::optional<int> postPage(const HistoryQuery& query, quint64 generation, std::optional<qint64> beforeId);

    QString path_;
    Notices& notices_;
    QThread recorderThread_;
    QThread searchThread_;
    QObject* recorder_ = nullptr; // lives on recorderThread_
    QObject* searcher_ = nullptr; // lives on searchThread_
    // Each used only on its own thread.
    std::unique_ptr<HistoryArchive> writing_;
    std::unique_ptr<HistoryArchive> reading_;
    std::atomic<quint64> generation_{0};
    QHash<quint64, HistoryQuery> queries_; // window thread: the query of the current generation
    bool searchable_ = false;
    bool openAsked_ = false;
    std::vector<std::function<void()>> pending_; // readings given before open()
    bool damageShown_ = false;
    bool fullShown_ = false;
    bool openFailedShown_ = false;
};
