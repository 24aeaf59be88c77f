#pragma once

#include "history/HistoryPage.h"
#include "store/MessageRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

// The archive of every page: one SQLite file (history.sqlite) in WAL mode, written in transactions.
// A page is known by its number, its date and time and its text, as the mail ledger knows card
// messages, so a page is recorded once however often it is read, and a card that was cleared and
// paged again gives new pages even where the numbers repeat. Its words are indexed for search in
// their folded form (see SearchFold) in a text index of trigrams, which finds the candidates for a
// word of any length, each then checked against its text; a word of one or two characters that
// lies in too many trigrams is found by a scan of the texts instead.
//
// A page's id puts it in the order of time: its minute times kSlotsPerMinute, plus its place among
// the pages of that minute. So "newest first" is the order of ids, which the text index returns
// without sorting. A minute that already has kSlotsPerMinute pages puts a further page in the next
// free id after its slots, among the pages of the minutes that follow.
//
// Every value goes into SQL as a bound parameter and every word into the text index as a quoted
// string: nothing the user types or the card holds becomes SQL or query syntax.
//
// One object is one connection; it is used by one thread at a time. interrupt() may be called from
// any thread while the connection is open.
class HistoryArchive final {
public:
    static constexpr qint64 kSlotsPerMinute = 4;
    // A word of one or two characters that lies in more terms of the text index than this is found
    // by the scan; a word of three characters asks for at most this many of the terms around it.
    static constexpr int kMostShortWordTerms = 256;

    // The text as the text index is given it (and told it again when the page leaves): folded.
    static QString indexedText(const QString& text);
    // What a connection to the archive needs before it reads or writes it: the text index's
    // tokenizer and the search's vx_contains. Every connection of this class has them; another
    // connection to the file (a benchmark's) adds them with this.
    static bool addFunctions(sqlite3* db);

    enum class Status { Ok, DiskFull, Damaged, Failed, Interrupted };

    struct Opened {
        Status status = Status::Failed;
        bool created = false;
        QString movedAside; // where a damaged or foreign file was put, when one was
        QString error;
    };

    HistoryArchive();
    ~HistoryArchive();
    HistoryArchive(const HistoryArchive&) = delete;
    HistoryArchive& operator=(const HistoryArchive&) = delete;

    // Opens or creates the archive. A file that is not an archive of this program, or is damaged,
    // is renamed aside to "<path>.damaged-yyyyMMdd-hhmmss" (with its journal files) and a new one
    // is started in its place.
    Opened open(const QString& path);
    // Damage found in an open archive: closes it, renames it aside as open() does and starts a new one.
    Opened replaceDamaged();
    // Opens an existing archive for reading only (the searches and the export, beside the writer).
    Opened openForReading(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    struct Recorded {
        Status status = Status::Ok;
        int added = 0;
        int changed = 0; // pages whose state or presence on the card changed
        QString error;
    };
    // A reading of the card in `folder`: the pages the archive does not hold yet are added, those
    // it holds get the state of this reading, and the pages of this folder that the last reading
    // held and this one does not are marked gone from the card. Pages older than `oldestMinute`
    // (the retention) are left out. `readAt`: seconds since 1970, the time of the reading.
    Recorded recordReading(const QString& folder, const std::vector<MessageRecord>& messages, qint64 readAt,
                           std::optional<qint64> oldestMinute = {});
    // Pages of an old card file: only those the archive does not hold are added, as gone from the card.
    Recorded importPages(const QString& folder, const std::vector<MessageRecord>& messages, qint64 readAt);

    // Deletes the pages before `minute`; returns how many went (negative on failure).
    qint64 pruneBefore(qint64 minute);
    // The day of the last pruning, as stored in the archive.
    std::optional<QDate> lastPruned();
    void setLastPruned(QDate day);

    // Up to `limit` pages of the query, newest first, older than the page `beforeId` when given.
    std::vector<HistoryPage> search(const HistoryQuery& query, int limit, std::optional<qint64> beforeId = {},
                                    Status* status = nullptr);
    // How many pages the query finds; nothing when interrupted or failed.
    std::optional<qint64> count(const HistoryQuery& query);
    // Every page of the query, newest first; `each` returns false to stop. False when it failed.
    bool forEach(const HistoryQuery& query, const std::function<bool(const HistoryPage&)>& each);

    // Stops the statement that runs on this connection now (from any thread).
    void interrupt();

    // The texts the archive holds, in bytes, for the benchmark's size figures: as the card holds them
    // (code page 932, without the blanks that fill the card's field) and as UTF-8.
    struct TextBytes {
        qint64 cp932 = 0;
        qint64 utf8 = 0;
        qint64 pages = 0;
    };
    TextBytes textBytes();
    qint64 pageCount();

private:
    struct Statement;
    struct Key {
        qint64 minute;
        qint32 number;
        QString text;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.minute, k.number, k.text); }
    };
    struct Known {
        qint64 id;
        qint64 info; // the page's info column: its number, call type, state and presence on the card
    };

    Opened openConnection(const QString& path, bool forWriting);
    Opened moveAsideAndCreate(const QString& path);
    bool createSchema();
    // The archive's layout version when the file is an archive of this program (kSchemaVersion or
    // a former one) and readable; 0 otherwise.
    int checkSchema();
    // Rewrites a file of a former layout into this one; SQLITE_OK, or the code it failed with.
    int upgradeFormer(int version);
    // Adds a page with its index entries (page.folder is not read: `folderKey` is its folder).
    bool insertPage(const HistoryPage& page, qint64 folderKey);
    bool exec(const char* sql);
    Status statusOf(int code) const;
    QString lastError() const;
    qint64 folderId(const QString& folder);
    std::optional<qint64> newId(qint64 minute);
    Recorded record(const QString& folder, const std::vector<MessageRecord>& messages, qint64 readAt,
                    std::optional<qint64> oldestMinute, bool reading);
    Statement& statement(int slot, const char* sql);
    void resetStatements();
    bool addToVocabulary(const QString& indexed);
    // The vocabulary's terms that the statement in `slot` (with the word as ?1) selects, quoted for
    // the text index's query, up to kMostShortWordTerms + 1 of them; nothing when unreadable.
    std::optional<QStringList> vocabulary(int slot, const char* sql, const QString& word);
    // The text index's query for the words; empty: none to ask it (the scan alone); nothing: a word
    // that no text of the archive holds.
    std::optional<QString> indexQuery(const QStringList& words);
    bool forEachLimited(const HistoryQuery& query, int limit, std::optional<qint64> beforeId,
                        const std::function<bool(const HistoryPage&)>& each, Status* status);

    sqlite3* db_ = nullptr;
    std::atomic<sqlite3*> open_{nullptr}; // what interrupt() may reach from another thread
    QString path_;
    std::vector<std::unique_ptr<Statement>> statements_;
    // Per folder, the pages its last reading held, by key: a reading that changes nothing touches
    // nothing on disk.
    QHash<QString, QHash<Key, Known>> onCard_;
    QSet<QString> vocabulary_; // terms of the vocabulary table this connection put there (none of a rolled-back reading)
};
