#pragma once

#include "history/HistoryPage.h"

#include <QAbstractListModel>
#include <vector>

class History;

// The results of the current search as a list model: one line per page in the history's line
// format, newest first. The view asks for more as it is scrolled to the end, and the next page of
// results is fetched then.
class HistoryResults final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit HistoryResults(History& history, QObject* parent = nullptr);

    // Starts a new search; the old results go at once.
    void search(const HistoryQuery& query);
    quint64 generation() const { return generation_; }
    const HistoryPage* pageAt(int row) const;
    // Whether every page of the search is in.
    bool complete() const { return last_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The first page of a search has arrived.
    void firstPageArrived();

private:
    void onPage(quint64 generation, const std::vector<HistoryPage>& pages, bool last);

    History& history_;
    std::vector<HistoryPage> pages_;
    quint64 generation_ = 0;
    bool last_ = true;
    bool fetching_ = false;
};
