/*
 * Feeds a list view from a search answered in batches. search() empties the rows and keeps the
 * generation the history returns, onPage() appends batches bearing that generation, and
 * fetchMore() continues after the last row's id once no request is pending.
 */
#include "history/HistoryResults.h"

#include "history/History.h"
#include "history/HistoryLine.h"

HistoryResults::HistoryResults(History& history, QObject* parent) : QAbstractListModel(parent), history_(history) {
    connect(&history_, &History::pageReady, this, &HistoryResults::onPage);
}

void HistoryResults::search(const HistoryQuery& query) {
    beginResetModel();
    pages_.clear();
    last_ = false;
    fetching_ = true;
    generation_ = history_.search(query);
    endResetModel();
}

const HistoryPage* HistoryResults::pageAt(int row) const {
    return row >= 0 && row < static_cast<int>(pages_.size()) ? &pages_[row] : nullptr;
}

void HistoryResults::onPage(quint64 generation, const std::vector<HistoryPage>& pages, bool last) {
    // A batch of an earlier search may arrive after a new one began; its rows would mix into the
    // wrong results.
    if (generation != generation_)
        return;
    // Taken before the insertion below; a search that finds nothing also emits firstPageArrived().
    const bool first = pages_.empty();
    fetching_ = false;
    last_ = last;
    if (!pages.empty()) {
        const int start = static_cast<int>(pages_.size());
        // The last row is inclusive: 20 pages joining 50 rows are announced as 50 to 69.
        beginInsertRows({}, start, start + static_cast<int>(pages.size()) - 1);
        pages_.insert(pages_.end(), pages.begin(), pages.end());
        endInsertRows();
    }
    if (first)
        emit firstPageArrived();
}

int HistoryResults::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(pages_.size());
}

QVariant HistoryResults::data(const QModelIndex& index, int role) const {
    const HistoryPage* page = pageAt(index.row());
    if (!page || role != Qt::DisplayRole)
        return {};
    return formatHistoryLine(*page, index.row() + 1);
}

bool HistoryResults::canFetchMore(const QModelIndex& parent) const {
    // Without rows there is no id to continue from.
    return !parent.isValid() && !last_ && !fetching_ && !pages_.empty();
}

void HistoryResults::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    fetching_ = true;
    history_.fetchMore(generation_, pages_.back().id);
}
