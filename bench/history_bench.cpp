// The history on an archive of 1,000,000 generated pages, built once beside the benchmark (or where
// VORLIX_HISTORY_BENCH_FILE says) and kept for later runs: the first page of results of a search for
// words of three or more characters and of one or two, a reading of 411 new pages, and the size of
// the file against the text it holds. The floor beside the searches is the first page of the archive
// with no search at all: the least any search can cost.
#include "BenchmarkMain.h"

#include "history/HistoryArchive.h"
#include "history/SearchFold.h"
#include "text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <random>
#include <sqlite3.h>

namespace {

constexpr qint64 kPages = 1'000'000;
constexpr int kReading = 411;

// Pages as a paging network brings them: business notes, places, times, names, numbers, some
// half-width katakana and Latin, now and then a link.
class PageTexts {
public:
    QString next() {
        static const QStringList heads{QStringLiteral("至急"), QStringLiteral("連絡"), QStringLiteral("お知らせ"),
                                       QStringLiteral("業務連絡"), QStringLiteral("【重要】"), QStringLiteral("ｼｷｭｳ"),
                                       QStringLiteral("確認"), QStringLiteral("再送"), QString(), QString()};
        static const QStringList places{QStringLiteral("東京"), QStringLiteral("大阪"), QStringLiteral("名古屋"), QStringLiteral("横浜"),
                                        QStringLiteral("札幌"), QStringLiteral("福岡"), QStringLiteral("新宿駅"), QStringLiteral("渋谷"),
                                        QStringLiteral("池袋"), QStringLiteral("品川"), QStringLiteral("仙台"), QStringLiteral("京都"),
                                        QStringLiteral("神戸"), QStringLiteral("本社"), QStringLiteral("第二工場"), QStringLiteral("営業所"),
                                        QStringLiteral("倉庫"), QStringLiteral("会議室"), QStringLiteral("現場"), QStringLiteral("病院")};
        static const QStringList things{QStringLiteral("会議"), QStringLiteral("打合せ"), QStringLiteral("電話"), QStringLiteral("荷物"),
                                        QStringLiteral("納品"), QStringLiteral("点検"), QStringLiteral("修理"), QStringLiteral("予約"),
                                        QStringLiteral("見積"), QStringLiteral("出荷"), QStringLiteral("ﾃﾞﾝﾜ"), QStringLiteral("ﾒｰﾙ"),
                                        QStringLiteral("資料"), QStringLiteral("契約"), QStringLiteral("検査"), QStringLiteral("配達")};
        static const QStringList ends{QStringLiteral("お願いします"), QStringLiteral("してください"), QStringLiteral("完了しました"),
                                      QStringLiteral("変更になりました"), QStringLiteral("折り返し電話ください"), QStringLiteral("中止です"),
                                      QStringLiteral("遅れます"), QStringLiteral("了解"), QStringLiteral("OK"), QStringLiteral("至急ご確認を")};
        static const QStringList surnames{QStringLiteral("佐藤"), QStringLiteral("鈴木"), QStringLiteral("高橋"), QStringLiteral("田中"),
                                          QStringLiteral("伊藤"), QStringLiteral("渡辺"), QStringLiteral("山本"), QStringLiteral("中村"),
                                          QStringLiteral("小林"), QStringLiteral("加藤"), QStringLiteral("吉田"), QStringLiteral("山田"),
                                          QStringLiteral("佐々木"), QStringLiteral("山口"), QStringLiteral("松本"), QStringLiteral("井上")};
        static const QStringList verbs{QStringLiteral("に"), QStringLiteral("で"), QStringLiteral("の"), QStringLiteral("から"),
                                       QStringLiteral("まで"), QStringLiteral("へ")};
        auto pick = [this](const QStringList& l) { return l[std::uniform_int_distribution<int>(0, l.size() - 1)(rng_)]; };
        auto num = [this](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); };
        QString t = pick(heads);
        if (!t.isEmpty())
            t += u' ';
        switch (num(0, 5)) {
        case 0:
            t += pick(surnames) + QStringLiteral("様より") + pick(things) + QStringLiteral("の件 ") + pick(ends);
            break;
        case 1:
            t += QStringLiteral("%1時%2分 ").arg(num(0, 23)).arg(num(0, 59), 2, 10, QLatin1Char('0')) + pick(places) +
                 pick(verbs) + pick(things) + u' ' + pick(ends);
            break;
        case 2:
            t += pick(places) + QStringLiteral(" %1-%2-%3 ").arg(num(3, 99), 2, 10, QLatin1Char('0')).arg(num(1000, 9999)).arg(num(1000, 9999)) +
                 pick(surnames) + QStringLiteral("まで") + pick(ends);
            break;
        case 3:
            t += pick(things) + QStringLiteral("No.%1 ").arg(num(1, 99999)) + pick(places) + pick(verbs) + pick(ends) +
                 (num(0, 9) == 0 ? QStringLiteral(" http://example.jp/p/%1 ").arg(num(1, 9999)) : QString());
            break;
        case 4:
            t += QStringLiteral("&") + pick(surnames) + QStringLiteral("&") + pick(places) + pick(verbs) + pick(things) +
                 QStringLiteral("あり。") + pick(ends);
            break;
        default:
            t += pick(surnames) + QStringLiteral("さん ") + pick(places) + QStringLiteral("の") + pick(things) +
                 QStringLiteral("は%1日に").arg(num(1, 31)) + pick(ends) + QStringLiteral(" ") + pick(surnames);
        }
        // The card holds 100 bytes of code page 932.
        while (cp932::encode(t).bytes.size() > 100)
            t.chop(1);
        return t;
    }

private:
    std::mt19937 rng_{20261220};
};

QString archivePath() {
    const QByteArray env = qgetenv("VORLIX_HISTORY_BENCH_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("history-bench-1m.sqlite"));
}

const QDateTime kFirstPage(QDate(2024, 1, 1), QTime(0, 0));

HistoryArchive& archive() {
    static HistoryArchive a;
    if (a.isOpen())
        return a;
    const QString path = archivePath();
    a.open(path);
    if (a.pageCount() < kPages) {
        a.close();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1StringView(suffix));
        a.open(path);
        QElapsedTimer t;
        t.start();
        PageTexts texts;
        std::vector<MessageRecord> reading(kReading);
        for (qint64 done = 0; done < kPages; done += kReading) {
            const int n = static_cast<int>(std::min<qint64>(kReading, kPages - done));
            reading.resize(n);
            for (int i = 0; i < n; ++i) {
                // One page every 90 seconds: three years of a busy station. Newest first.
                const qint64 index = done + (n - 1 - i);
                const QDateTime at = kFirstPage.addSecs(index * 90);
                MessageRecord& r = reading[i];
                r.MessageNumber = static_cast<qint32>(index % 100000);
                r.Year = static_cast<quint8>(at.date().year() - 1996);
                r.Month = static_cast<quint8>(at.date().month());
                r.Day = static_cast<quint8>(at.date().day());
                r.Hour = static_cast<quint8>(at.time().hour());
                r.Minute = static_cast<quint8>(at.time().minute());
                r.CallType = static_cast<quint8>('A' + index % 3);
                r.State = index % 7 == 0 ? 0xC0 : 0x80;
                r.Text = texts.next().leftJustified(MessageRecord::kTextLength, u' ');
            }
            // Each reading of a card in a folder of its own, so none marks the others gone.
            a.importPages(QStringLiteral("/bench/card"), reading, done);
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "INSERT INTO search(search) VALUES ('optimize'); PRAGMA wal_checkpoint(TRUNCATE);", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
        fprintf(stderr, "built %s: %lld pages in %.1f s\n", qPrintable(path), static_cast<long long>(a.pageCount()),
                t.elapsed() / 1000.0);
    }
    return a;
}

void firstPage(benchmark::State& state, const QString& term) {
    HistoryArchive& a = archive();
    size_t found = 0;
    for (auto _ : state) {
        const auto page = a.search(HistoryQuery{.text = term}, 200);
        found = page.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

void sizes(benchmark::State& state) {
    HistoryArchive& a = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.pageCount());
    const double file = static_cast<double>(QFileInfo(archivePath()).size() + QFileInfo(archivePath() + QStringLiteral("-wal")).size());
    const double text = static_cast<double>(a.textBytes());
    state.counters["pages"] = static_cast<double>(a.pageCount());
    state.counters["file_MB"] = file / 1e6;
    state.counters["text_MB"] = text / 1e6;
    state.counters["file_per_text"] = file / text;
}

// Takes the pages from `firstId` on out of the archive again, index entries and all, through a
// connection of its own.
void takeOut(qint64 firstId) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(archivePath()).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* unindex = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, text FROM pages WHERE id >= ?1", -1, &rows, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO search(search, rowid, body) VALUES ('delete', ?1, ?2)", -1, &unindex, nullptr);
    sqlite3_bind_int64(rows, 1, firstId);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const QString folded = HistoryArchive::indexedText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1))));
        sqlite3_bind_int64(unindex, 1, sqlite3_column_int64(rows, 0));
        sqlite3_bind_text16(unindex, 2, folded.utf16(), static_cast<int>(folded.size() * 2), SQLITE_TRANSIENT);
        sqlite3_step(unindex);
        sqlite3_reset(unindex);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(unindex);
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM pages WHERE id >= ?1", -1, &del, nullptr);
    sqlite3_bind_int64(del, 1, firstId);
    sqlite3_step(del);
    sqlite3_finalize(del);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A reading of 411 pages that are all new, into the full archive; the pages are taken out again
// between the iterations, so the archive stays at its million.
void recordReading(benchmark::State& state) {
    HistoryArchive& a = archive();
    PageTexts texts;
    std::vector<MessageRecord> reading(kReading);
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kReading; ++i) {
            const QDateTime at = QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(60 * (round * kReading + kReading - 1 - i));
            MessageRecord& r = reading[i];
            r.MessageNumber = i;
            r.Year = static_cast<quint8>(at.date().year() - 1996);
            r.Month = static_cast<quint8>(at.date().month());
            r.Day = static_cast<quint8>(at.date().day());
            r.Hour = static_cast<quint8>(at.time().hour());
            r.Minute = static_cast<quint8>(at.time().minute());
            r.CallType = 'A';
            r.State = 0;
            r.Text = texts.next().leftJustified(MessageRecord::kTextLength, u' ');
        }
        ++round;
        state.ResumeTiming();
        const auto recorded = a.recordReading(QStringLiteral("/bench/new"), reading, 0);
        state.PauseTiming();
        if (recorded.added != kReading) {
            fprintf(stderr, "added %d, status %d: %s\n", recorded.added, static_cast<int>(recorded.status),
                    qPrintable(recorded.error));
            state.SkipWithError("the reading was not recorded");
            break;
        }
        takeOut(minuteOfDate(QDate(2030, 1, 1)) * HistoryArchive::kSlotsPerMinute);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(firstPage, floor_no_search, QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word3_common, QStringLiteral("会議室"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word4_place, QStringLiteral("新宿駅で"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word5_rare, QStringLiteral("No.12345"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word3_none, QStringLiteral("存在無"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word1_common, QStringLiteral("雨"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word1_frequent, QStringLiteral("の"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_common, QStringLiteral("東京"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_halfwidth, QStringLiteral("ﾒｰ"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_none, QStringLiteral("鰻丼"))->Unit(benchmark::kMillisecond);
BENCHMARK(recordReading)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(sizes)->Iterations(1);

int main(int argc, char** argv) { return runBenchmarks<QCoreApplication>(argc, argv); }
