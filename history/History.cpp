/*
 * Runs the message archive from the window thread by posting closures to two worker threads, one
 * that writes and one that searches, and posting their results back as signals. Each worker has a
 * HistoryArchive connection of its own, and the flags and the query table stay on the window
 * thread; only the atomic generation number is read on both sides. Opening goes first to the
 * recorder and then, once that succeeds, to the searcher. A search gets a new generation number,
 * and work carrying an older one is dropped wherever it is noticed.
 */
#include "history/History.h"

#include "platform/Notices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
// Queued even when the caller is already on the thread of context, so f runs later from that
// thread's event loop, and closures posted to one object from one thread run in the order posted.
template <typename F> void post(QObject* context, F&& f) {
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::QueuedConnection);
}
} // namespace

History::History(QString path, Notices& notices, QObject* parent)
    : QObject(parent), path_(std::move(path)), notices_(notices), writing_(std::make_unique<HistoryArchive>()),
      reading_(std::make_unique<HistoryArchive>()) {
    // The two workers have no parent, because Qt refuses to move an object with a parent to
    // another thread. Their deletion hangs on the thread's finished signal instead.
    recorder_ = new QObject;
    recorder_->moveToThread(&recorderThread_);
    connect(&recorderThread_, &QThread::finished, recorder_, &QObject::deleteLater);
    searcher_ = new QObject;
    searcher_->moveToThread(&searchThread_);
    connect(&searchThread_, &QThread::finished, searcher_, &QObject::deleteLater);
    recorderThread_.setObjectName(QStringLiteral("history recorder"));
    searchThread_.setObjectName(QStringLiteral("history search"));
}

// A running search is interrupted and searches still queued are dropped, since quit() acts on that
// thread at once. Both waits are needed before the members go, as the closures use this object.
History::~History() {
    startThreads(); // never opened: the threads run only to end what waits on them
    reading_->interrupt();
    searchThread_.quit();
    // The readings asked for so far are recorded before the recorder ends: its quit comes after them.
    QThread* recorder = &recorderThread_;
    post(recorder_, [recorder] { recorder->quit(); });
    searchThread_.wait();
    recorderThread_.wait();
}

void History::startThreads() {
    if (recorderThread_.isRunning())
        return;
    recorderThread_.start();
    searchThread_.start();
}

void History::open() {
    // The threads start here, after the window's first paint, not with the program.
    startThreads();
    post(recorder_, [this] {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        const HistoryArchive::Opened opened = writing_->open(path_);
        post(this, [this, opened] { onRecorderOpened(opened); });
    });
    // From here on readings go straight to the recorder's queue. They land behind the opening and
    // the readings held back, so the order of the readings is kept.
    openAsked_ = true;
    for (auto& task : pending_)
        post(recorder_, std::move(task));
    pending_.clear();
}

// Runs on the window thread, after the first opening and again after a damaged file was replaced.
// The searcher opens only after success, because its connection does not create a file; after a
// replacement this also moves it from the renamed file to the new one.
void History::onRecorderOpened(const HistoryArchive::Opened& opened) {
    if (!opened.movedAside.isEmpty())
        reportOnce(damageShown_, kDamagedText.arg(QDir::toNativeSeparators(opened.movedAside)));
    if (opened.status == HistoryArchive::Status::DiskFull)
        reportOnce(fullShown_, kDiskFullText);
    else if (opened.status != HistoryArchive::Status::Ok)
        reportOnce(openFailedShown_, kCannotOpenText.arg(QDir::toNativeSeparators(path_), opened.error));
    if (opened.status == HistoryArchive::Status::Ok)
        openSearcher();
}

void History::openSearcher() {
    post(searcher_, [this] {
        const bool ok = reading_->openForReading(path_).status == HistoryArchive::Status::Ok;
        post(this, [this, ok] {
            searchable_ = ok;
            if (ok)
                emit opened();
        });
    });
}

void History::reportOnce(bool& shown, const QString& text) {
    if (shown)
        return;
    shown = true;
    notices_.notify(text, kCaption, Prompts::Icon::Exclamation);
}

void History::recordReading(const QString& folder, const std::vector<MessageRecord>& table, int count, QDate today,
                            int historyDays) {
    // The count is held to the table's size: 500 with a table of 400 copies 400, and a negative
    // count copies none.
    std::vector<MessageRecord> messages(table.begin(), table.begin() + std::clamp<qsizetype>(count, 0, table.size()));
    std::function<void()> task = [this, folder, messages = std::move(messages), today, historyDays] {
        if (!writing_->isOpen())
            return;
        std::optional<qint64> oldest;
        if (historyDays > 0) {
            const QDate cutoff = today.addDays(-historyDays);
            // With 30 days on 31 May the cutoff is 1 May. The same limit goes to recordReading, or
            // old pages still on the card would be added again after pruning.
            oldest = minuteOfDate(cutoff);
            // At most once a day, before the day's first recording.
            if (writing_->lastPruned() != today && writing_->pruneBefore(*oldest) >= 0)
                writing_->setLastPruned(today);
        }
        HistoryArchive::Recorded r =
            writing_->recordReading(folder, messages, QDateTime::currentSecsSinceEpoch(), oldest);
        if (r.status == HistoryArchive::Status::Damaged) {
            // Damage found while recording: the file is put aside and the reading goes to a new one.
            const HistoryArchive::Opened fresh = writing_->replaceDamaged();
            post(this, [this, fresh] {
                searchable_ = false;
                onRecorderOpened(fresh);
            });
            if (fresh.status == HistoryArchive::Status::Ok)
                r = writing_->recordReading(folder, messages, QDateTime::currentSecsSinceEpoch(), oldest);
        }
        post(this, [this, r] {
            if (r.status == HistoryArchive::Status::DiskFull)
                reportOnce(fullShown_, kDiskFullText);
            emit recorded(r.added, r.changed);
        });
    };
    // Readings before the archive is opened wait for it here.
    if (openAsked_)
        post(recorder_, std::move(task));
    else
        pending_.push_back(std::move(task));
}

void History::whenRecorded(std::function<void()> done) {
    post(recorder_, [this, done = std::move(done)]() mutable { post(this, std::move(done)); });
}

// The generation is raised before the interrupt, so the search being stopped already finds itself
// outdated when it returns.
quint64 History::search(const HistoryQuery& query) {
    const quint64 generation = ++generation_;
    queries_.clear();
    queries_.insert(generation, query);
    reading_->interrupt(); // the search before, should it still run
    post(searcher_, [this, query, generation] {
        if (generation != generation_ || !reading_->isOpen())
            return;
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> found = postPage(query, generation, std::nullopt);
        if (!found)
            return;
        // A full first page needs its count; a short one is its own.
        const std::optional<qint64> n = *found < kPageSize ? std::optional<qint64>(*found) : reading_->count(query);
        if (!n || generation != generation_)
            return;
        const qint64 elapsed = clock.elapsed();
        // Checked again on arrival, as a newer search may have started while this result was
        // queued.
        post(this, [this, generation, n, elapsed] {
            if (generation == generation_)
                emit counted(generation, *n, elapsed);
        });
    });
    return generation;
}

void History::fetchMore(quint64 generation, qint64 beforeId) {
    if (generation != generation_ || !queries_.contains(generation))
        return;
    const HistoryQuery query = queries_.value(generation);
    post(searcher_, [this, query, generation, beforeId] {
        if (generation == generation_)
            postPage(query, generation, beforeId);
    });
}

std::optional<int> History::postPage(const HistoryQuery& query, quint64 generation, std::optional<qint64> beforeId) {
    HistoryArchive::Status status;
    const std::vector<HistoryPage> pages = reading_->search(query, kPageSize, beforeId, &status);
    if (generation != generation_ || status == HistoryArchive::Status::Interrupted)
        return std::nullopt;
    // Exactly 200 pages count as not last even if nothing follows; the next fetch then brings an
    // empty page marked last.
    const bool last = static_cast<int>(pages.size()) < kPageSize;
    post(this, [this, generation, pages, last] {
        if (generation == generation_)
            emit pageReady(generation, pages, last);
    });
    return static_cast<int>(pages.size());
}
