// The history on an archive of 1,000,000 generated pages, built once beside the benchmark (or where
// VORLIX_HISTORY_BENCH_FILE says) and kept for later runs: the first page of results of a search for
// words of three or more characters and of one or two, a reading of 411 new pages, and the size of
// the file against the text it holds. The floor beside the searches is the first page of the archive
// with no search at all: the least any search can cost.
#include "BenchmarkMain.h"
#include "HistoryBenchArchive.h"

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

using namespace historybench;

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

// The scan of every page that the search falls back to for a word of one or two characters in too
// many terms, here for a word no page holds: as the searches' connection reads the file (memory
// mapped), with a word whose code page 932 bytes are looked for before a text is folded (a kanji)
// and with one whose are not (a katakana, which the card can hold in either width).
void scanWord(benchmark::State& state, const char* word) {
    archive();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(archivePath()).constData(), &db);
    HistoryArchive::addFunctions(db);
    sqlite3_exec(db, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM pages WHERE vx_contains(text, ?1)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, word, -1, SQLITE_STATIC);
    qint64 n = 0;
    for (auto _ : state) {
        sqlite3_step(s);
        n = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
    }
    state.counters["found"] = static_cast<double>(n);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// A copy of the archive for the searches that scan every text: words of one or two characters in
// more than HistoryArchive::kMostShortWordTerms terms of the vocabulary, and of three whose terms
// before and after both are, that stand in a few old pages or in none. The vocabulary keeps the
// terms of pages pruned long ago, which is how a rare word comes to lie in many terms; here those
// terms are put into it (each with characters no page holds), and the few pages are the oldest of
// all, so the scan reads every other text before it finds them. Read through a connection for
// reading, as the history window's searches are.
struct ScanCase {
    const char* word;
    QStringList pages; // texts of the few old pages that hold it (none: found nowhere)
};

const std::vector<ScanCase>& scanCases() {
    static const std::vector<ScanCase> cases{
        {"鰻", {}},
        {"鯛", {QStringLiteral("鯛の件 了解"), QStringLiteral("至急 本社で鯛"), QStringLiteral("鯛鯛")}},
        {"ヴ", {}},
        {"ヂー", {QStringLiteral("ﾁﾞｰｾﾞﾙ点検 お願いします"), QStringLiteral("ヂーゼル 了解"), QStringLiteral("ﾁﾞｰ")}},
        {"v", {}},
        {"qz", {QStringLiteral("ＱＺ便 至急"), QStringLiteral("荷物 Qz-12"), QStringLiteral("qZ")}},
        {"鰯鰹鰺", {}},
        {"鱒鮭鯖", {QStringLiteral("荷物鱒鮭鯖あり"), QStringLiteral("X鱒鮭鯖"), QStringLiteral("鱒鮭鯖")}},
        {"ゑ", {}},
    };
    return cases;
}

HistoryArchive& scanArchive() {
    static HistoryArchive reader;
    if (reader.isOpen())
        return reader;
    archive();
    const QString path = archivePath() + QStringLiteral(".scan");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1StringView(suffix));
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(archivePath()).constData(), &db);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QFile::copy(archivePath(), path);
    {
        HistoryArchive writer;
        writer.open(path);
        std::vector<MessageRecord> old;
        for (const ScanCase& c : scanCases())
            for (const QString& text : c.pages) {
                MessageRecord& r = old.emplace_back();
                r.MessageNumber = static_cast<qint32>(old.size());
                r.setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(60 * static_cast<qint64>(old.size())));
                r.CallType = 'A';
                r.State = 0x80;
                r.Text = text.leftJustified(MessageRecord::kTextLength, u' ');
            }
        writer.importPages(QStringLiteral("/bench/old"), old, QDateTime(QDate(2020, 2, 1), QTime(0, 0)).toSecsSinceEpoch());
        writer.close();
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO trigrams(term) VALUES (?1)", -1, &s, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    auto add = [s](const QString& term) {
        sqlite3_bind_text16(s, 1, term.utf16(), static_cast<int>(term.size() * 2), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    const int many = HistoryArchive::kMostShortWordTerms + 44;
    for (const ScanCase& c : scanCases()) {
        const QString w = QString::fromUtf8(c.word);
        for (int i = 0; i < many; ++i) {
            const QChar filler(0xAC00 + i); // a character of no page
            if (w.size() == 1)
                add(w + filler + filler);
            else if (w.size() == 2)
                add(w + filler);
            else {
                add(filler + w.left(2));
                add(w.right(2) + filler);
            }
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(s);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    reader.openForReading(path);
    return reader;
}

void scanSearch(benchmark::State& state, int which) {
    HistoryArchive& a = scanArchive();
    const ScanCase& c = scanCases()[which];
    size_t found = 0;
    for (auto _ : state) {
        const auto page = a.search(HistoryQuery{.text = QString::fromUtf8(c.word)}, 200);
        found = page.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    if (found != static_cast<size_t>(c.pages.size()))
        state.SkipWithError("the search did not find the pages that hold the word");
}

// The floor of those searches: the same walk over every text, newest first, with a test of each
// that SQLite makes itself and that no text passes (the least a scan of the texts can cost).
void scanFloor(benchmark::State& state) {
    scanArchive();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(archivePath() + QStringLiteral(".scan")).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size = 4294967296; PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM pages WHERE id BETWEEN -9223372036854775808 AND 9223372036854775807"
                           " AND length(text) < 0 ORDER BY id DESC LIMIT 200", -1, &s, nullptr);
    for (auto _ : state) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void sizes(benchmark::State& state) {
    HistoryArchive& a = archive();
    {
        // The file at rest: what the recordings before left in the WAL goes into it first.
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(archivePath()).constData(), &db);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(a.pageCount());
    const double file = static_cast<double>(QFileInfo(archivePath()).size() + QFileInfo(archivePath() + QStringLiteral("-wal")).size());
    // The texts as the card holds them (code page 932, without the blanks that fill its field), and
    // the same texts as UTF-8 for comparison.
    const HistoryArchive::TextBytes text = a.textBytes();
    state.counters["pages"] = static_cast<double>(text.pages);
    state.counters["file_MB"] = file / 1e6;
    state.counters["text_cp932_MB"] = static_cast<double>(text.cp932) / 1e6;
    state.counters["text_utf8_MB"] = static_cast<double>(text.utf8) / 1e6;
    state.counters["file_per_text_cp932"] = file / static_cast<double>(text.cp932);
    state.counters["file_per_text_utf8"] = file / static_cast<double>(text.utf8);
    // Where the bytes go: the pages table with its indexes, and the text index, by SQLite's dbstat
    // (when the library has it).
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(archivePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name LIKE 'search%', sum(pgsize) FROM dbstat GROUP BY 1", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            state.counters[sqlite3_column_int(s, 0) ? "text_index_MB" : "pages_and_rest_MB"] =
                static_cast<double>(sqlite3_column_int64(s, 1)) / 1e6;
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Takes the pages from `firstId` on out of the archive again, index entries and all, through a
// connection of its own.
void takeOut(qint64 firstId) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(archivePath()).constData(), &db);
    HistoryArchive::addFunctions(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* unindex = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, text FROM pages WHERE id >= ?1", -1, &rows, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO search(search, rowid, body) VALUES ('delete', ?1, ?2)", -1, &unindex, nullptr);
    sqlite3_bind_int64(rows, 1, firstId);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const QString folded = HistoryArchive::indexedText(cp932::decode(
            QByteArrayView(static_cast<const char*>(sqlite3_column_blob(rows, 1)), sqlite3_column_bytes(rows, 1))));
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
            MessageRecord& r = reading[i];
            r.MessageNumber = i;
            r.setDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(60 * (round * kReading + kReading - 1 - i)));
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
// Three characters that lie at an odd place of their word, which the text index holds no trigram
// at: found between the terms before and after them. 4,066 pages hold the first, 107 the second.
BENCHMARK_CAPTURE(firstPage, word3_odd_place, QStringLiteral("宿駅で"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word3_odd_rare, QStringLiteral("川の変"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word1_common, QStringLiteral("雨"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word1_frequent, QStringLiteral("の"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_common, QStringLiteral("東京"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_halfwidth, QStringLiteral("ﾒｰ"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_none, QStringLiteral("鰻丼"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word1_index, QStringLiteral("様"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_index, QStringLiteral("99"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstPage, word2_and_word3, QStringLiteral("東京 会議室"))->Unit(benchmark::kMillisecond);
// Through a connection for reading, the word in more terms than the text index is asked for.
BENCHMARK(scanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, kanji1_none, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, kanji1_few, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, kana1_none, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, kana2_few, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, latin1_none, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, latin2_few, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, word3_both_sides_over_none, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanSearch, word3_both_sides_over_few, 7)->Unit(benchmark::kMillisecond);
// A hiragana: its one form's first byte begins every hiragana of the texts.
BENCHMARK_CAPTURE(scanSearch, hiragana1_none, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanWord, kanji_none, "鰻")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scanWord, kana_none, "ヴ")->Unit(benchmark::kMillisecond);
BENCHMARK(recordReading)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(sizes)->Iterations(1);

int main(int argc, char** argv) { return runBenchmarks<QCoreApplication>(argc, argv); }
