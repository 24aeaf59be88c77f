#pragma once

// The generated archive of a million pages the history's benchmarks share: built once beside the
// benchmark (or where VORLIX_HISTORY_BENCH_FILE says) and kept for later runs.
#include "history/HistoryArchive.h"
#include "text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <random>
#include <sqlite3.h>

namespace historybench {

inline constexpr qint64 kPages = 1'000'000;
inline constexpr int kReading = 411;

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

inline QString archivePath() {
    const QByteArray env = qgetenv("VORLIX_HISTORY_BENCH_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("history-bench-1m.sqlite"));
}

inline const QDateTime kFirstPage(QDate(2024, 1, 1), QTime(0, 0));

inline HistoryArchive& archive() {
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
                MessageRecord& r = reading[i];
                r.MessageNumber = static_cast<qint32>(index % 100000);
                r.setDateTime(kFirstPage.addSecs(index * 90));
                r.CallType = static_cast<quint8>('A' + index % 3);
                r.State = index % 7 == 0 ? 0xC0 : 0x80;
                r.Text = texts.next().leftJustified(MessageRecord::kTextLength, u' ');
            }
            // Each reading of a card in a folder of its own, so none marks the others gone.
            // Read a minute after the newest of them arrived, as a station that checks the card does.
            a.importPages(QStringLiteral("/bench/card"), reading, kFirstPage.addSecs((done + n - 1) * 90 + 60).toSecsSinceEpoch());
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // The file as the program leaves it: its text index merged as recording merges it, never
        // 'optimize'd (which the program does not do either; here it left more free pages than it saved).
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        fprintf(stderr, "built %s: %lld pages in %.1f s\n", qPrintable(path), static_cast<long long>(a.pageCount()),
                t.elapsed() / 1000.0);
    }
    return a;
}


} // namespace historybench
