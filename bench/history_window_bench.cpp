// Opening the history window on the archive of a million pages (HistoryBenchArchive.h), from the
// entry to the first page of results in its list, painted; the archive is open, as it is from the
// program's first paint on. The floor beside it: a bare window with an empty list view, shown and
// painted.
#include "BenchmarkMain.h"
#include "HistoryBenchArchive.h"

#include "NoticeRecorder.h"
#include "history/History.h"
#include "history/HistoryResults.h"
#include "mainwindow/frmHistory.h"
#include "platform/MapAutomation.h"
#include "platform/UrlLauncher.h"
#include "viewer/LinkActivation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

namespace {

struct NoUrls final : UrlLauncher {
    bool open(Handler, const QUrl&) override { return false; }
};
struct NoMaps final : MapAutomation {
    std::unique_ptr<MapObject> create(const QString&) override { return nullptr; }
    void postClose(qint64) override {}
};

void openWindow(benchmark::State& state) {
    historybench::archive().close(); // built; the history opens it as the program does
    NoticeRecorder notices;
    History history(historybench::archivePath(), notices);
    history.open();
    QElapsedTimer waited;
    waited.start();
    while (!history.isOpen() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (!history.isOpen()) {
        state.SkipWithError("the archive did not open");
        return;
    }
    NoUrls urls;
    NoMaps maps;
    const qint16 webMap = 1;
    LinkActivation links(urls, maps, webMap, [](const QString&) {});
    for (auto _ : state) {
        auto* window = new frmHistory(history, links);
        window->show();
        while (window->results().rowCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        window->lstResults->viewport()->repaint();
        state.PauseTiming();
        delete window;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void bareWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto* window = new QWidget;
        auto* list = new QListView(window);
        window->resize(760, 560);
        list->resize(740, 400);
        window->show();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        state.PauseTiming();
        delete window;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(bareWindow)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(openWindow)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }
