#include "mainwindow/frmHistory.h"

#include "history/History.h"
#include "history/HistoryResults.h"
#include "mainwindow/MessageLineDelegate.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "viewer/MessagePane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pause after the last key before a search runs while the user types.
constexpr int kTypingPauseMs = 250;

std::optional<frmHistory::ExportTarget> systemChooseExport(QWidget* parent) {
    const QString utf8 = QStringLiteral("CSV UTF-8 (*.csv)");
    const QString sjis = QStringLiteral("CSV Shift_JIS (*.csv)");
    QString filter = utf8;
    const QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("CSV出力"), QStringLiteral("履歴.csv"),
                                                      utf8 + QStringLiteral(";;") + sjis, &filter);
    if (file.isEmpty())
        return std::nullopt;
    return frmHistory::ExportTarget{file, filter == sjis ? historycsv::Encoding::Cp932 : historycsv::Encoding::Utf8WithBom};
}

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

frmHistory::frmHistory(History& history, LinkActivation& links, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), chooseExport_(systemChooseExport) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("履歴"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);

    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("語句（全角・半角、英字の大小は区別しません）"));
    txtSearch->setClearButtonEnabled(true);
    chkFrom = new QCheckBox(QStringLiteral("開始日(&F)"), this);
    dtpFrom = new QDateEdit(this);
    chkTo = new QCheckBox(QStringLiteral("終了日(&T)"), this);
    dtpTo = new QDateEdit(this);
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        d->setDate(QDate::currentDate());
        d->setEnabled(false);
    }
    cboCall = new QComboBox(this);
    cboCall->addItems({QStringLiteral("全て"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    cboState = new QComboBox(this);
    cboState->addItems({QStringLiteral("全て"), QStringLiteral("未読"), QStringLiteral("既読"), QStringLiteral("保護"),
                        QStringLiteral("削除済")});
    cmdExport = new QPushButton(QStringLiteral("CSV出力(&E)"), this);
    auto* exportMenu = new QMenu(cmdExport);
    exportMenu->addAction(QStringLiteral("検索結果をCSV出力(&R)..."), this, [this] { exportCsv(false); });
    exportMenu->addAction(QStringLiteral("全ての履歴をCSV出力(&A)..."), this, [this] { exportCsv(true); });
    cmdExport->setMenu(exportMenu);

    lstResults = new QListView(this);
    lstResults->setObjectName(QStringLiteral("lstResults"));
    lstResults->setAccessibleName(QStringLiteral("履歴の検索結果"));
    lstResults->setFont(designedFont(fontnames::Gothic, 9.75));
    lstResults->setUniformItemSizes(true);
    lstResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResults->setItemDelegate(new MessageLineDelegate(lstResults));
    results_ = new HistoryResults(history_, this);
    lstResults->setModel(results_);

    picMessage = new PictureBox(this);
    picMessage->setObjectName(QStringLiteral("picMessage"));
    picMessage->setAccessibleName(QStringLiteral("メッセージ"));
    picMessage->setBackColor(QColor(192, 255, 192));
    picMessage->setBorder(true);
    picMessage->setFont(designedFont(fontnames::PGothic, 12));
    picMessage->setMinimumHeight(80);
    pane_ = std::make_unique<MessagePane>(*picMessage);
    pane_->attachLinks(links);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lblStatus = new QLabel(status);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    status->addWidget(lblStatus, 1);

    auto* filters = new QHBoxLayout;
    filters->addWidget(chkFrom);
    filters->addWidget(dtpFrom);
    filters->addWidget(chkTo);
    filters->addWidget(dtpTo);
    filters->addWidget(caption(QStringLiteral("ｺｰﾙ(&C)"), cboCall, this));
    filters->addWidget(cboCall);
    filters->addWidget(caption(QStringLiteral("状態(&A)"), cboState, this));
    filters->addWidget(cboState);
    filters->addStretch(1);
    filters->addWidget(cmdExport);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(caption(QStringLiteral("検索(&S)"), txtSearch, this));
    searchRow->addWidget(txtSearch, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(lstResults);
    split->addWidget(picMessage);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addWidget(status);

    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    connect(typing_, &QTimer::timeout, this, &frmHistory::runSearch);
    connect(txtSearch, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
    connect(txtSearch, &QLineEdit::returnPressed, this, &frmHistory::runSearch);
    connect(chkFrom, &QCheckBox::toggled, dtpFrom, &QWidget::setEnabled);
    connect(chkTo, &QCheckBox::toggled, dtpTo, &QWidget::setEnabled);
    for (QCheckBox* c : {chkFrom, chkTo})
        connect(c, &QCheckBox::toggled, this, &frmHistory::runSearch);
    for (QDateEdit* d : {dtpFrom, dtpTo})
        connect(d, &QDateEdit::dateChanged, this, &frmHistory::runSearch);
    for (QComboBox* c : {cboCall, cboState})
        connect(c, &QComboBox::currentIndexChanged, this, &frmHistory::runSearch);
    connect(lstResults->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmHistory::showSelected);
    // The newest page of a new search is selected and shown, as the message list shows its newest.
    connect(results_, &HistoryResults::firstPageArrived, this, [this] {
        if (results_->rowCount() > 0)
            lstResults->setCurrentIndex(results_->index(0));
    });
    connect(&history_, &History::counted, this, &frmHistory::onCounted);
    // The archive opens after the program's first paint; a window opened before searches once it is.
    if (history_.isOpen())
        QTimer::singleShot(0, this, &frmHistory::runSearch);
    else {
        lblStatus->setText(QStringLiteral("履歴を開いています…"));
        connect(&history_, &History::opened, this, &frmHistory::runSearch);
    }
}

frmHistory::~frmHistory() = default;

HistoryQuery frmHistory::query() const {
    HistoryQuery q;
    q.text = txtSearch->text();
    if (chkFrom->isChecked())
        q.from = dtpFrom->date();
    if (chkTo->isChecked())
        q.to = dtpTo->date();
    q.callType = cboCall->currentIndex() > 0 ? static_cast<quint8>('A' + cboCall->currentIndex() - 1) : 0;
    q.state = static_cast<HistoryQuery::State>(cboState->currentIndex());
    return q;
}

void frmHistory::runSearch() {
    typing_->stop();
    if (!history_.isOpen())
        return;
    lblStatus->setText(QStringLiteral("検索中…"));
    results_->search(query());
    generation_ = results_->generation();
}

void frmHistory::onCounted(quint64 generation, qint64 count, qint64 elapsedMs) {
    if (generation != generation_)
        return;
    lblStatus->setText(QStringLiteral("%1件 見つかりました（%2 ms）").arg(QLocale(QLocale::Japanese).toString(count)).arg(elapsedMs));
}

void frmHistory::showSelected() {
    const HistoryPage* page = results_->pageAt(lstResults->currentIndex().row());
    if (!page)
        return;
    // As the message list gives it: the text with the blanks that fill its field, so a link at its end
    // is followed by a blank as a link must be.
    pane_->DrawMessage(page->record().Text);
}

void frmHistory::exportCsv(bool all) {
    if (export_ || !history_.isOpen())
        return;
    const std::optional<ExportTarget> target = chooseExport_(this);
    if (!target)
        return;
    export_ = std::make_unique<HistoryExport>(history_.path(), all ? HistoryQuery{} : query(), target->file, target->encoding);
    progress_ = new QProgressDialog(QStringLiteral("CSVに出力しています…"), QStringLiteral("キャンセル"), 0, 0, this);
    progress_->setWindowTitle(QStringLiteral("CSV出力"));
    progress_->setMinimumDuration(300); // shown only for an export that takes a while
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress_, &QProgressDialog::canceled, export_.get(), &HistoryExport::cancel);
    connect(export_.get(), &HistoryExport::progress, progress_, [this](qint64 written, qint64 total) {
        if (!progress_)
            return;
        // The bar counts in thousandths, whatever the number of pages.
        progress_->setMaximum(1000);
        progress_->setValue(total > 0 ? static_cast<int>(std::min<qint64>(1000, written * 1000 / total)) : 0);
    });
    connect(export_.get(), &HistoryExport::finished, this,
            [this, file = target->file](bool ok, bool cancelled, const QString& error, qint64 written) {
                if (progress_)
                    progress_->close();
                export_.reset();
                if (ok)
                    lblStatus->setText(QStringLiteral("%1件を %2 に出力しました").arg(written).arg(QDir::toNativeSeparators(file)));
                else if (cancelled)
                    lblStatus->setText(QStringLiteral("CSV出力を取り消しました"));
                else
                    QMessageBox::warning(this, QStringLiteral("Vorlix"),
                                         QStringLiteral("CSVファイル %1 に出力できません。\n%2").arg(QDir::toNativeSeparators(file), error));
                emit exportFinished(ok);
            });
    export_->start();
}
