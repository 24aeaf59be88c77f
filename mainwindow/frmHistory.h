#pragma once

#include "history/HistoryCsv.h"
#include "history/HistoryPage.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class History;
class HistoryResults;
class LinkActivation;
class MessagePane;
class PictureBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QProgressDialog;
class QPushButton;
class QTimer;

// The history window 「履歴」: a search of the archive with a date range, call type and state, the
// results newest first in the message list's line format, the selected page drawn by the message
// pane's renderer with its link, the count and the time in the status line, and the export to CSV.
// Results come a page at a time as the list is scrolled.
class frmHistory final : public QWidget {
    Q_OBJECT
public:
    // Where an export goes: a file and its encoding; nothing when the user cancelled.
    struct ExportTarget {
        QString file;
        historycsv::Encoding encoding = historycsv::Encoding::Utf8WithBom;
    };
    using ChooseExport = std::function<std::optional<ExportTarget>(QWidget* parent)>;

    frmHistory(History& history, LinkActivation& links, QWidget* parent = nullptr);
    ~frmHistory() override;

    // The save dialog for exports; the system's file dialog unless a test gives another.
    void setChooseExport(ChooseExport choose) { chooseExport_ = std::move(choose); }
    // The query the controls make now.
    HistoryQuery query() const;
    // Runs the search of the controls now (typing runs it after a short pause, Enter at once).
    void runSearch();
    // Exports the results (`all` false) or the whole archive to a file the user chooses.
    void exportCsv(bool all);

    // The controls.
    QLineEdit* txtSearch = nullptr;  // the words searched for
    QCheckBox* chkFrom = nullptr;    // whether the range has a first day
    QDateEdit* dtpFrom = nullptr;    // the first day
    QCheckBox* chkTo = nullptr;      // whether the range has a last day
    QDateEdit* dtpTo = nullptr;      // the last day
    QComboBox* cboCall = nullptr;    // call type: 全て, A, B, C
    QComboBox* cboState = nullptr;   // state: 全て, 未読, 既読, 保護, 削除済
    QPushButton* cmdExport = nullptr; // CSV export of the results or of all
    QListView* lstResults = nullptr; // the results
    PictureBox* picMessage = nullptr; // the selected page
    QLabel* lblStatus = nullptr;     // count and time, or what the window waits for
    MessagePane& pane() { return *pane_; }
    HistoryResults& results() { return *results_; }

signals:
    // An export ended (for whoever waits on it).
    void exportFinished(bool ok);

private:
    void showSelected();
    void onCounted(quint64 generation, qint64 count, qint64 elapsedMs);

    History& history_;
    HistoryResults* results_ = nullptr;
    std::unique_ptr<MessagePane> pane_;
    QTimer* typing_ = nullptr;
    ChooseExport chooseExport_;
    quint64 generation_ = 0;
    std::unique_ptr<HistoryExport> export_;
    QPointer<QProgressDialog> progress_;
};
