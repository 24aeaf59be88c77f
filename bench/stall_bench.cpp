// The window thread's longest stall while the card carries out a mark-read, a protect, a deletion
// and a new-message check, on a full card with the card's real pauses (300 ms each). A timer on the
// window thread ticks every millisecond; the stall is the longest gap between two of its ticks from
// the moment the operation is asked for until the card queue has reported its last result. The goal:
// no stall longer than one frame, 16 ms.
#include "BenchmarkMain.h"
#include "MainWindowStation.h"
#include "NoForwarding.h"
#include "NoSound.h"
#include "Settle.h"
#include "app/NewMessageCheck.h"
#include "cardsim/SimCard.h"
#include "platform/Clock.h"
#include "text/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// The longest gap between two ticks of a 1 ms timer on the window thread.
class StallMeter final : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed());
            clock_.restart();
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    double stopMs() {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed());
        return static_cast<double>(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// A full card on drive D, a quarter of its messages unread, and the main window started over it with
// the system's clock: the card's pauses are real. The prompts answer OK.
struct Station final : MainWindowStation<SystemClock> {
    NoForwarding forwarder;
    NoSound sound;
    std::unique_ptr<NewMessageCheck> check;

    Station() {
        {
            std::string error;
            auto sim = cardsim::Card::open(cardPath.toStdString(), &error);
            for (const cardsim::Page& p : sim->messages())
                if (p.number % 4 == 0)
                    sim->setAttributes(p.number, false, false);
            sim->refresh();
        }
        check = std::make_unique<NewMessageCheck>(
            queue, store, settings, clock, forwarder, sound,
            NewMessageCheck::Windows{
                [this](std::function<void()> filled) { messageList.RefreshMessageList(std::move(filled)); },
                {},
                {}});
        QObject::connect(lifecycle.get(), &ProgramLifecycle::cardFirstRead, check.get(), &NewMessageCheck::rememberCard);
        start();
    }
    ~Station() {
        window->close();
        QDir::setCurrent(QDir::tempPath());
    }

    // The line of an unread message, from the bottom up.
    int unreadLine() const {
        for (int i = window->List1->count() - 1; i >= 0; --i)
            if (window->List1->item(i)->text().startsWith(u"♪"))
                return i;
        return -1;
    }
    void pageArrives() {
        std::string error;
        auto sim = cardsim::Card::open(cardPath.toStdString(), &error);
        cardsim::Page p;
        p.year = 30;
        p.month = 12;
        p.day = 21;
        p.text = cp932::encode(QStringLiteral("新着のﾍﾟｰｼﾞ")).bytes.toStdString();
        sim->receive(p, &error);
    }
};

Station& station() {
    static Station s;
    return s;
}

// Runs one operation per iteration and reports the worst and the median stall.
void measure(benchmark::State& state, const std::function<void(Station&)>& prepare,
             const std::function<void(Station&)>& operation) {
    Station& s = station();
    StallMeter meter;
    std::vector<double> stalls;
    for (auto _ : state) {
        state.PauseTiming();
        if (prepare)
            prepare(s);
        state.ResumeTiming();
        meter.start();
        operation(s);
        settle(s.queue);
        stalls.push_back(meter.stopMs());
    }
    std::sort(stalls.begin(), stalls.end());
    state.counters["worst_stall_ms"] = stalls.back();
    state.counters["median_stall_ms"] = stalls[stalls.size() / 2];
}

void BM_StallMarkRead(benchmark::State& state) {
    measure(state, nullptr, [](Station& s) { s.window->List1->setCurrentRow(s.unreadLine()); });
}
BENCHMARK(BM_StallMarkRead)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StallProtect(benchmark::State& state) {
    measure(state, nullptr, [](Station& s) { s.window->mnuEditRec->trigger(); });
}
BENCHMARK(BM_StallProtect)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StallDelete(benchmark::State& state) {
    measure(state, nullptr, [](Station& s) { s.window->mnuEditCut->trigger(); });
}
BENCHMARK(BM_StallDelete)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StallCheckFindingAPage(benchmark::State& state) {
    measure(
        state, [](Station& s) { s.pageArrives(); }, [](Station& s) { s.check->CheckNewMessages(); });
}
BENCHMARK(BM_StallCheckFindingAPage)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks<QApplication>(argc, argv);
}
