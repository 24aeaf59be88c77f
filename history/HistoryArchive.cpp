#include "history/HistoryArchive.h"

#include "history/SearchFold.h"
#include "platform/Logging.h"
#include "text/Cp932.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// "VRLX": marks a file as this program's archive; any other SQLite file is foreign.
constexpr int kApplicationId = 0x56524C58;
// The archive's layout. The text index holds texts as fold() makes them: a change of the folding
// is a new version, whose opening rebuilds the index. The writer turns a file of a former layout
// into this one when it opens it:
// - version 1 (the first release) kept the minute and the presence on the card in columns of their
//   own, the texts as UTF-8, and indexed every trigram of the whole text;
// - version 2 kept the number, the call type and the state in columns of their own, and indexed the
//   trigram at every character of each word, the word ending in two sentinels.
constexpr int kSchemaVersion = 3;

// The pages' columns hold as little as a page needs, since the file is mostly pages:
// - minute: NULL for a page that found room in its minute (its minute is then id / 4); stored only
//   for the pages that took an id beyond their minute's slots.
// - info: the number, the call type, the state byte and whether the page is gone from its card, in
//   one integer (see packInfo): one value where four columns took a byte of the record's header
//   each besides their values.
// - first_read: the seconds from the page's own date and time (read as UTC) to its first reading,
//   a small number where the seconds since 1970 would take a byte more.
// - text: the card's own code page 932 (a BLOB); a text that code page cannot hold (never one from a
//   card) as UTF-8 (TEXT).
// The search index is given the folded text and takes some of the trigrams of each word of it (see
// forEachTerm), none across the blanks, which no search word holds.
// The schema spells out HistoryArchive::kSlotsPerMinute (4) as the divisor of an id; the SQL below
// spells it the same way.
static_assert(HistoryArchive::kSlotsPerMinute == 4);
constexpr qint64 kEpochSeconds = 820454400; // 1996-01-01 00:00 UTC, the first minute
constexpr char kPagesSchema[] = R"sql(
CREATE TABLE pages(
  id INTEGER PRIMARY KEY,
  minute INTEGER,
  info INTEGER NOT NULL,
  first_read INTEGER NOT NULL,
  folder INTEGER NOT NULL,
  text NOT NULL);
CREATE INDEX pages_spilled ON pages(minute) WHERE minute IS NOT NULL;
CREATE INDEX pages_on_card ON pages(folder) WHERE info & 1 = 0;
CREATE VIRTUAL TABLE search USING fts5(body, content='', detail=none, columnsize=0, tokenize='vx_words');
)sql";
// The vocabulary of the text index's terms, looked up by the term's first, second and third
// character on: a word of one to three characters finds the terms it lies in by ranges of these,
// without reading the whole vocabulary.
constexpr char kVocabularyIndexes[] = R"sql(
CREATE INDEX trigrams_second ON trigrams(substr(term, 2));
CREATE INDEX trigrams_third ON trigrams(substr(term, 3));
)sql";
constexpr char kOtherSchema[] = R"sql(
CREATE TABLE folders(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);
CREATE TABLE trigrams(term TEXT PRIMARY KEY) WITHOUT ROWID;
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
)sql";

QString fromUtf8(const unsigned char* text, int bytes) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

// A text as the pages table holds it: its code page 932 bytes when they read back as the same text,
// else nothing (the text is then kept as UTF-8).
std::optional<QByteArray> cp932Form(const QString& text) {
    cp932::Encoded encoded = cp932::encode(text);
    if (!encoded.complete || cp932::decode(encoded.bytes) != text)
        return std::nullopt;
    return std::move(encoded.bytes);
}

// The text of a value of the pages' text column.
QString storedText(sqlite3_value* value) {
    if (sqlite3_value_type(value) == SQLITE_BLOB)
        return cp932::decode(QByteArrayView(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    return fromUtf8(sqlite3_value_text(value), sqlite3_value_bytes(value));
}

// vx_contains(text, words): whether every word of `words` (folded words, one per line) occurs in the
// folded text, which is a value of the pages' text column. The words are split once per statement
// and kept with it, with the bytes of code page 932 each needs in a text of that code page (see
// searchfold::Cp932Word): a text without them is passed over without being decoded and folded.
struct ContainsWords {
    QStringList words;
    std::vector<searchfold::Cp932Word> forms;
};

void containsFunction(sqlite3_context* context, int, sqlite3_value** args) {
    auto* words = static_cast<ContainsWords*>(sqlite3_get_auxdata(context, 1));
    if (!words) {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
        const QString joined = raw ? QString::fromUtf8(raw, sqlite3_value_bytes(args[1])) : QString();
        auto* split = new ContainsWords{joined.split(u'\n', Qt::SkipEmptyParts), {}};
        for (const QString& word : split->words)
            split->forms.emplace_back(word);
        sqlite3_set_auxdata(context, 1, split, [](void* p) { delete static_cast<ContainsWords*>(p); });
        words = static_cast<ContainsWords*>(sqlite3_get_auxdata(context, 1));
        if (!words) { // SQLite could not keep it and has deleted it already
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    if (words->words.isEmpty()) {
        sqlite3_result_int(context, 1);
        return;
    }
    bool found = false;
    if (sqlite3_value_type(args[0]) == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(args[0]));
        const int size = sqlite3_value_bytes(args[0]);
        found = std::all_of(words->forms.cbegin(), words->forms.cend(),
                            [&](const searchfold::Cp932Word& word) { return word.mayBeIn(bytes, size); }) &&
                searchfold::containsAllCp932(bytes, size, words->words);
    } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        found = text && searchfold::containsAllUtf8(text, sqlite3_value_bytes(args[0]), words->words);
    }
    sqlite3_result_int(context, found ? 1 : 0);
}

// The info column: a page's number, call type, state byte and whether it is gone from its card.
// Bit 0: gone. Bit 1: 0 for the short form, 1 for the full one.
// - Short form, for a number from 0 up, a call type 'A' to 'D' and one of the card's four state
//   bytes (0x00, 0x40, 0x80, 0xC0): bits 2-3 the state's top two bits, bits 4-5 the call type after
//   'A', the number from bit 6 (three bytes in the file for a number below 131072).
// - Full form, for any other values (a damaged card's): bits 2-9 the state, bits 10-17 the call
//   type, bits 18-49 the number's 32 bits.
// The SQL below reads the call type and the state back with VX_CALL_SQL and VX_STATE_SQL.
struct Info {
    qint32 number = 0;
    quint8 call = 0;
    quint8 state = 0;
    bool gone = false;
};

qint64 packInfo(const Info& i) {
    const qint64 gone = i.gone ? 1 : 0;
    if (i.number >= 0 && i.call >= 'A' && i.call <= 'D' && (i.state & 0x3F) == 0)
        return (static_cast<qint64>(i.number) << 6) | ((i.call - 'A') << 4) | ((i.state >> 6) << 2) | gone;
    return (static_cast<qint64>(static_cast<quint32>(i.number)) << 18) | (static_cast<qint64>(i.call) << 10) |
           (static_cast<qint64>(i.state) << 2) | 2 | gone;
}

Info unpackInfo(qint64 v) {
    Info i;
    i.gone = (v & 1) != 0;
    if (v & 2) {
        i.state = static_cast<quint8>((v >> 2) & 255);
        i.call = static_cast<quint8>((v >> 10) & 255);
        i.number = static_cast<qint32>(static_cast<quint32>((v >> 18) & 0xFFFFFFFF));
    } else {
        i.state = static_cast<quint8>(((v >> 2) & 3) << 6);
        i.call = static_cast<quint8>('A' + ((v >> 4) & 3));
        i.number = static_cast<qint32>(v >> 6);
    }
    return i;
}

#define VX_CALL_SQL "(CASE WHEN p.info & 2 THEN (p.info >> 10) & 255 ELSE 65 + ((p.info >> 4) & 3) END)"
#define VX_STATE_SQL "(CASE WHEN p.info & 2 THEN (p.info >> 2) & 255 ELSE ((p.info >> 2) & 3) * 64 END)"

// A word of one or two characters, and the end of a longer word, lie inside some term of the text
// index once a short word is filled to three characters with this character.
constexpr char kSentinel = 0x01; // fold() turns every control character of a text into a blank

// The terms the text index holds for a folded text in UTF-8. Of each word (the text split at blanks):
// - a word of one or two characters: the word filled to three characters with sentinels;
// - a longer word of n characters: the trigrams that begin at its characters 0, 2, 4, ... and the
//   last one (at n - 3).
// So every piece of one or two characters of a word lies inside one of its terms; every piece of
// four or more lies at an even place of the word or at an odd one, and then either its trigrams at
// even places or those at odd places are terms of the text (see indexQuery); a piece of three
// characters is a term or lies between two (the one before it and the one after it, which share its
// middle character). A term can come more than once. `each(term, bytes, start, end)` gets each term
// and the bytes of its word; a code it returns other than SQLITE_OK stops the terms there.
template <typename Each>
int forEachTerm(const char* text, int bytes, Each&& each) {
    std::string term;
    std::vector<int> starts; // where each character of the word begins, and its end
    for (int at = 0; at < bytes;) {
        while (at < bytes && text[at] == ' ')
            ++at;
        const int start = at;
        starts.clear();
        while (at < bytes && text[at] != ' ') {
            // UTF-8 continuation bytes are 10xxxxxx.
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
                starts.push_back(at);
            ++at;
        }
        if (at == start)
            break;
        const int length = static_cast<int>(starts.size());
        starts.push_back(at);
        if (length < 3) {
            term.assign(text + start, static_cast<size_t>(at - start));
            term.append(static_cast<size_t>(3 - length), kSentinel);
            if (const int rc = each(term.data(), static_cast<int>(term.size()), start, at); rc != SQLITE_OK)
                return rc;
            continue;
        }
        for (int first = 0;; first += 2) {
            first = std::min(first, length - 3); // the last trigram
            if (const int rc = each(text + starts[first], starts[first + 3] - starts[first], start, at); rc != SQLITE_OK)
                return rc;
            if (first == length - 3)
                break;
        }
    }
    return SQLITE_OK;
}

// The terms of a folded text, as the tokenizer gives them to the text index.
QStringList wordTerms(QStringView folded) {
    QStringList terms;
    const QByteArray utf8 = folded.toUtf8();
    forEachTerm(utf8.constData(), static_cast<int>(utf8.size()), [&terms](const char* term, int bytes, int, int) {
        terms.append(QString::fromUtf8(term, bytes));
        return SQLITE_OK;
    });
    return terms;
}

// The text index's tokenizer "vx_words". A document (a folded text, as recording and pruning give
// it) becomes the terms of forEachTerm; a query's phrase is one of those terms already, quoted by
// indexQuery(), and stays as it is.
int createTokenizer(void*, const char**, int, Fts5Tokenizer** out) {
    static int instance = 0; // the tokenizer keeps no state: every table shares one
    *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer*) {}

int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int bytes,
             int (*token)(void*, int, const char*, int, int, int)) {
    if (bytes <= 0)
        return SQLITE_OK;
    if (flags & FTS5_TOKENIZE_QUERY)
        return token(context, 0, text, bytes, 0, bytes);
    return forEachTerm(text, bytes, [&](const char* term, int termBytes, int start, int end) {
        return token(context, 0, term, termBytes, start, end);
    });
}

bool addTokenizer(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &s, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_pointer(s, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(s);
    sqlite3_finalize(s);
    if (!api || api->iVersion < 2)
        return false;
    fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    return api->xCreateTokenizer(api, "vx_words", nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

// A term of the text index as a query's phrase: a quoted string (a quote doubled), so no character
// of a word is read as query syntax.
QString quoted(QString term) {
    term.replace(u'"', QStringLiteral("\"\""));
    return u'"' + term + u'"';
}

// The text index's query for a word of four characters or more. The word lies at an even or at an
// odd place of a word of the text; the text's terms then hold the trigrams at the word's even places
// or those at its odd places (all of them: they lie at even places of the text's word). Every
// candidate is checked by vx_contains afterwards, so the query only has to take every text that
// holds the word.
QString longWordQuery(const QString& word) {
    const QList<uint> chars = word.toUcs4();
    QStringList alignments;
    for (qsizetype first : {0, 1}) {
        QStringList parts;
        for (qsizetype at = first; at + 3 <= chars.size(); at += 2) {
            const QString q = quoted(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + at), 3));
            if (!parts.contains(q))
                parts.append(q);
        }
        alignments.append(u'(' + parts.join(QStringLiteral(" AND ")) + u')');
    }
    return u'(' + alignments.join(QStringLiteral(" OR ")) + u')';
}

// The SQL of a search, made only from the fixed fragments below; every value is a parameter:
// ?1 text index query, ?2 words, ?3 lowest id, ?4 highest id, ?5 first minute, ?6 last minute,
// ?7 call type (0 any), ?8 state filter, ?9 limit.
QByteArray searchSql(bool indexed, bool counting) {
    QByteArray select = counting ? "SELECT count(*)"
                                 : "SELECT p.id, coalesce(p.minute, p.id / 4), p.info, p.first_read, f.path, p.text";
    QByteArray filters = " AND vx_contains(p.text, ?2) AND coalesce(p.minute, p.id / 4) BETWEEN ?5 AND ?6"
                         " AND (?7 = 0 OR " VX_CALL_SQL " = ?7)"
                         " AND CASE ?8 WHEN 1 THEN " VX_STATE_SQL " = 0 WHEN 2 THEN " VX_STATE_SQL " NOT IN (0, 64, 192)"
                         " WHEN 3 THEN " VX_STATE_SQL " IN (64, 192) WHEN 4 THEN p.info & 1 = 1 ELSE 1 END";
    QByteArray from = counting ? "" : " JOIN folders f ON f.id = p.folder";
    QByteArray sql;
    if (indexed)
        sql = select + " FROM search JOIN pages p ON p.id = search.rowid" + from +
              " WHERE search MATCH ?1 AND search.rowid BETWEEN ?3 AND ?4" + filters;
    else
        sql = select + " FROM pages p" + from + " WHERE p.id BETWEEN ?3 AND ?4" + filters;
    if (!counting)
        sql += indexed ? " ORDER BY search.rowid DESC LIMIT ?9" : " ORDER BY p.id DESC LIMIT ?9";
    return sql;
}

} // namespace

// A prepared statement kept with the connection, reset before each use.
struct HistoryArchive::Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return *this;
    }
    Statement& bind(int i, qint64 v) {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    Statement& bind(int i, const QString& v) {
        sqlite3_bind_text16(stmt, i, v.utf16(), static_cast<int>(v.size() * 2), SQLITE_TRANSIENT);
        return *this;
    }
    // A text as the pages table holds it (see cp932Form).
    Statement& bindPageText(int i, const QString& v) {
        if (const std::optional<QByteArray> bytes = cp932Form(v)) {
            sqlite3_bind_blob(stmt, i, bytes->constData(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
            return *this;
        }
        return bind(i, v);
    }
    int step() { return sqlite3_step(stmt); }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt, column); }
    QString text(int column) const {
        return fromUtf8(sqlite3_column_text(stmt, column), sqlite3_column_bytes(stmt, column));
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }
    QString pageText(int column) const { return storedText(sqlite3_column_value(stmt, column)); }
};

HistoryArchive::HistoryArchive() = default;
HistoryArchive::~HistoryArchive() { close(); }

void HistoryArchive::close() {
    statements_.clear();
    onCard_.clear();
    vocabulary_.clear();
    if (db_) {
        open_ = nullptr;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

HistoryArchive::Status HistoryArchive::statusOf(int code) const {
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return Status::Ok;
    case SQLITE_FULL:
        return Status::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Status::Damaged;
    case SQLITE_INTERRUPT:
        return Status::Interrupted;
    default:
        return Status::Failed;
    }
}

QString HistoryArchive::lastError() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
}

bool HistoryArchive::addFunctions(sqlite3* db) {
    return sqlite3_create_function_v2(db, "vx_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, containsFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK &&
           addTokenizer(db);
}

bool HistoryArchive::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void HistoryArchive::resetStatements() {
    for (auto& s : statements_)
        if (s)
            sqlite3_reset(s->stmt);
}

HistoryArchive::Statement& HistoryArchive::statement(int slot, const char* sql) {
    if (statements_.size() <= static_cast<size_t>(slot))
        statements_.resize(slot + 1);
    auto& s = statements_[slot];
    if (!s) {
        s = std::make_unique<Statement>();
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s->stmt, nullptr) != SQLITE_OK)
            qCWarning(lcHistory) << "cannot prepare" << sql << lastError();
    }
    return s->reset();
}

HistoryArchive::Opened HistoryArchive::open(const QString& path) {
    Opened opened = openConnection(path, true);
    if (opened.status != Status::Damaged)
        return opened;
    return moveAsideAndCreate(path);
}

HistoryArchive::Opened HistoryArchive::replaceDamaged() {
    const QString path = path_;
    return moveAsideAndCreate(path);
}

HistoryArchive::Opened HistoryArchive::moveAsideAndCreate(const QString& path) {
    // Not an archive of ours, or damaged: keep it aside under a name of its own, start a new one.
    close();
    Opened opened;
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(path, aside)) {
        opened.error = QStringLiteral("cannot rename %1").arg(path);
        return opened;
    }
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        const QString from = path + QLatin1StringView(journal);
        if (QFile::exists(from) && !QFile::rename(from, aside + QLatin1StringView(journal)))
            QFile::remove(from);
    }
    opened = openConnection(path, true);
    opened.movedAside = aside;
    return opened;
}

HistoryArchive::Opened HistoryArchive::openForReading(const QString& path) { return openConnection(path, false); }

HistoryArchive::Opened HistoryArchive::openConnection(const QString& path, bool forWriting) {
    close();
    Opened opened;
    path_ = path;
    const QFileInfo info(path);
    // The program replaces only regular files: a symbolic link, a FIFO or a device is not opened.
    if (info.exists() && (info.isSymLink() || !info.isFile())) {
        opened.status = forWriting ? Status::Damaged : Status::Failed;
        opened.error = QStringLiteral("not a regular file");
        return opened;
    }
    const bool existed = info.exists() && info.size() > 0;
    const int flags = (forWriting ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        opened.status = statusOf(rc) == Status::Damaged ? Status::Damaged : Status::Failed;
        opened.error = lastError();
        close();
        return opened;
    }
    open_ = db_;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    if (!addFunctions(db_)) {
        opened.error = lastError();
        close();
        return opened;
    }
    if (!forWriting) {
        exec("PRAGMA query_only = 1");
        // A search that scans the texts reads the file through memory mapping, without a call to the
        // system per page, and keeps what it read.
        exec("PRAGMA mmap_size = 4294967296");
        exec("PRAGMA cache_size = -65536");
        opened.status = checkSchema() == kSchemaVersion ? Status::Ok : Status::Failed;
        if (opened.status != Status::Ok)
            opened.error = lastError();
        return opened;
    }
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema", -1, &probe, nullptr);
    qint64 objects = 0;
    if (rc == SQLITE_OK && (rc = sqlite3_step(probe)) == SQLITE_ROW)
        objects = sqlite3_column_int64(probe, 0);
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) {
        opened.status = Status::Damaged;
        opened.error = lastError();
        return opened;
    }
    const int version = objects > 0 ? checkSchema() : 0;
    if (objects > 0 && version == 0) {
        // Nothing is written to a file that is not ours: it is put aside as it is.
        opened.status = Status::Damaged;
        opened.error = lastError().isEmpty() ? QStringLiteral("not an archive of this program") : lastError();
        return opened;
    }
    // WAL: readers go on while a reading is recorded, and a commit writes only what changed. NORMAL
    // syncs at checkpoints: a power cut can lose the last readings (the card still holds them, and
    // the next reading records them again) but never damages the file.
    char* mode = nullptr;
    rc = sqlite3_exec(
        db_, "PRAGMA journal_mode = WAL", [](void* out, int, char** values, char**) {
            *static_cast<char**>(out) = sqlite3_mprintf("%s", values[0] ? values[0] : "");
            return 0;
        },
        &mode, nullptr);
    const bool wal = mode && qstrcmp(mode, "wal") == 0;
    sqlite3_free(mode);
    if (rc != SQLITE_OK) {
        opened.status = statusOf(rc) == Status::Damaged ? Status::Damaged : Status::Failed;
        opened.error = lastError();
        if (opened.status == Status::Failed && existed)
            opened.status = Status::Damaged;
        return opened;
    }
    if (!wal)
        qCWarning(lcHistory) << "the archive is not in WAL mode";
    exec("PRAGMA synchronous = NORMAL");
    if (objects == 0) {
        if (!createSchema()) {
            opened.status = statusOf(sqlite3_errcode(db_)) == Status::DiskFull ? Status::DiskFull : Status::Failed;
            opened.error = lastError();
            return opened;
        }
        opened.created = true;
    } else if (version != kSchemaVersion) {
        if (const int failed = upgradeFormer(version); failed != SQLITE_OK) {
            // Left as it was (the upgrade is one transaction) and tried again at the next opening;
            // the connection closes, so that nothing of this layout is written into the former one.
            opened.status = statusOf(failed) == Status::DiskFull ? Status::DiskFull : Status::Failed;
            opened.error = QStringLiteral("cannot upgrade the archive: %1").arg(QString::fromUtf8(sqlite3_errstr(failed)));
            close();
            return opened;
        }
    }
    opened.status = Status::Ok;
    return opened;
}

bool HistoryArchive::createSchema() {
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    const QByteArray pragmas = "PRAGMA application_id = " + QByteArray::number(kApplicationId) +
                               "; PRAGMA user_version = " + QByteArray::number(kSchemaVersion) + ";";
    if (!exec(kPagesSchema) || !exec(kOtherSchema) || !exec(kVocabularyIndexes) || !exec(pragmas.constData()) ||
        !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

int HistoryArchive::checkSchema() {
    sqlite3_stmt* s = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "SELECT (SELECT application_id FROM pragma_application_id),"
                                " (SELECT user_version FROM pragma_user_version),"
                                " (SELECT count(*) FROM sqlite_schema WHERE name IN ('pages', 'folders', 'search', 'meta', 'trigrams'))",
                           -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kApplicationId && sqlite3_column_int(s, 2) == 5)
        version = sqlite3_column_int(s, 1);
    sqlite3_finalize(s);
    if (version < 1 || version > kSchemaVersion)
        return 0;
    // A damaged index or table shows at its first page: read one of each.
    if (!exec("SELECT count(*) FROM (SELECT id FROM pages ORDER BY id DESC LIMIT 1)") ||
        !exec("SELECT count(*) FROM (SELECT rowid FROM search('\"aaa\"') LIMIT 1)"))
        return 0;
    return version;
}

int HistoryArchive::upgradeFormer(int version) {
    // One transaction: the file is either as it was or wholly in the new layout. The pages keep
    // their ids, so their order stays; the text index and the vocabulary are made anew. The former
    // rows are read as pages (id, minute, number, call, state, on the card, first read as seconds
    // since 1970, folder, text) and written through the same insertPage() as a new page.
    const QByteArray formerRows =
        version == 1 ? QByteArray("SELECT id, minute, number, call, state, on_card, first_read, folder, text"
                                  " FROM former_pages ORDER BY id")
                     : "SELECT id, coalesce(minute, id / 4), number, call, state & 255, state < 256,"
                       " first_read + " + QByteArray::number(kEpochSeconds) + " + coalesce(minute, id / 4) * 60,"
                       " folder, text FROM former_pages ORDER BY id";
    if (!exec("BEGIN IMMEDIATE"))
        return sqlite3_errcode(db_);
    bool ok = exec("ALTER TABLE pages RENAME TO former_pages; DROP INDEX pages_spilled; DROP INDEX pages_on_card;"
                   " DROP TABLE search; DELETE FROM trigrams;") &&
              exec(kPagesSchema) && exec(kVocabularyIndexes);
    sqlite3_stmt* former = nullptr;
    ok = ok && sqlite3_prepare_v2(db_, formerRows.constData(), -1, &former, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(former)) == SQLITE_ROW) {
        HistoryPage p;
        p.id = sqlite3_column_int64(former, 0);
        p.minute = sqlite3_column_int64(former, 1);
        p.number = sqlite3_column_int(former, 2);
        p.callType = static_cast<quint8>(sqlite3_column_int(former, 3));
        p.state = static_cast<quint8>(sqlite3_column_int(former, 4));
        p.onCard = sqlite3_column_int(former, 5) != 0;
        p.firstRead = sqlite3_column_int64(former, 6);
        p.text = storedText(sqlite3_column_value(former, 8));
        ok = insertPage(p, sqlite3_column_int64(former, 7));
    }
    sqlite3_finalize(former);
    ok = ok && rc == SQLITE_DONE && exec("DROP TABLE former_pages") &&
         exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData());
    resetStatements();
    if (!ok || !exec("COMMIT")) {
        const int error = sqlite3_errcode(db_) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db_);
        exec("ROLLBACK");
        vocabulary_.clear();
        qCWarning(lcHistory) << "cannot upgrade the archive:" << sqlite3_errstr(error);
        return error;
    }
    // The index in one segment, and the former pages' room back to the file system (without room
    // for that, it is reused).
    exec("INSERT INTO search(search) VALUES ('optimize')");
    exec("VACUUM");
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return SQLITE_OK;
}

bool HistoryArchive::insertPage(const HistoryPage& page, qint64 folderKey) {
    Statement& insert = statement(8, "INSERT INTO pages(id, minute, info, first_read, folder, text)"
                                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, page.id);
    if (page.id / kSlotsPerMinute != page.minute)
        insert.bind(2, page.minute);
    insert.bind(3, packInfo(Info{page.number, page.callType, page.state, !page.onCard}));
    insert.bind(4, page.firstRead - (kEpochSeconds + page.minute * 60)).bind(5, folderKey).bindPageText(6, page.text);
    if (insert.step() != SQLITE_DONE)
        return false;
    const QString indexed = indexedText(page.text);
    Statement& index = statement(9, "INSERT INTO search(rowid, body) VALUES (?1, ?2)");
    return index.bind(1, page.id).bind(2, indexed).step() == SQLITE_DONE && addToVocabulary(indexed);
}

QString HistoryArchive::indexedText(const QString& text) { return searchfold::fold(text); }

bool HistoryArchive::addToVocabulary(const QString& indexed) {
    for (const QString& term : wordTerms(indexed)) {
        if (vocabulary_.contains(term))
            continue;
        Statement& add = statement(22, "INSERT OR IGNORE INTO trigrams(term) VALUES (?1)");
        if (add.bind(1, term).step() != SQLITE_DONE)
            return false;
        vocabulary_.insert(term);
    }
    return true;
}

qint64 HistoryArchive::folderId(const QString& folder) {
    Statement& find = statement(0, "SELECT id FROM folders WHERE path = ?1");
    find.bind(1, folder);
    if (find.step() == SQLITE_ROW) {
        const qint64 id = find.integer(0);
        find.reset();
        return id;
    }
    find.reset();
    Statement& add = statement(1, "INSERT INTO folders(path) VALUES (?1)");
    add.bind(1, folder);
    if (add.step() != SQLITE_DONE)
        return -1;
    return sqlite3_last_insert_rowid(db_);
}

std::optional<qint64> HistoryArchive::newId(qint64 minute) {
    const qint64 base = minute * kSlotsPerMinute;
    Statement& last = statement(2, "SELECT max(id) FROM pages WHERE id BETWEEN ?1 AND ?2");
    last.bind(1, base).bind(2, base + kSlotsPerMinute - 1);
    if (last.step() != SQLITE_ROW)
        return std::nullopt;
    const bool empty = sqlite3_column_type(last.stmt, 0) == SQLITE_NULL;
    const qint64 top = last.integer(0);
    last.reset();
    if (empty)
        return base;
    if (top < base + kSlotsPerMinute - 1)
        return top + 1;
    // The minute is full: the first free id after it.
    Statement& above = statement(3, "SELECT id FROM pages WHERE id > ?1 ORDER BY id");
    above.bind(1, top);
    qint64 candidate = top + 1;
    int rc;
    while ((rc = above.step()) == SQLITE_ROW && above.integer(0) == candidate)
        ++candidate;
    above.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return std::nullopt;
    return candidate;
}

HistoryArchive::Recorded HistoryArchive::recordReading(const QString& folder, const std::vector<MessageRecord>& messages,
                                                       qint64 readAt, std::optional<qint64> oldestMinute) {
    return record(folder, messages, readAt, oldestMinute, true);
}

HistoryArchive::Recorded HistoryArchive::importPages(const QString& folder, const std::vector<MessageRecord>& messages,
                                                     qint64 readAt) {
    return record(folder, messages, readAt, std::nullopt, false);
}

HistoryArchive::Recorded HistoryArchive::record(const QString& folder, const std::vector<MessageRecord>& messages,
                                                qint64 readAt, std::optional<qint64> oldestMinute, bool reading) {
    Recorded result;
    if (!db_) {
        result.status = Status::Failed;
        return result;
    }
    auto fail = [&](int rc) {
        result.status = statusOf(rc);
        if (result.status == Status::Ok)
            result.status = Status::Failed;
        result.error = lastError();
        resetStatements();
        exec("ROLLBACK");
        // The terms this reading put into the vocabulary went with it: the next page that holds one
        // must put it there again, or a word inside it would be taken for one that no text holds.
        vocabulary_.clear();
        return result;
    };

    // The pages of this reading that the archive keeps: those within the retention, each once.
    std::vector<std::pair<Key, const MessageRecord*>> pages;
    pages.reserve(messages.size());
    {
        QSet<Key> seen;
        // Oldest first, so that the pages of one minute take their ids in the order they arrived.
        for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
            Key key{pageMinute(*m), m->MessageNumber, m->trimmedText()};
            if ((oldestMinute && key.minute < *oldestMinute) || seen.contains(key))
                continue;
            seen.insert(key);
            pages.emplace_back(std::move(key), &*m);
        }
    }

    // What the last reading of this folder held; at the first reading of a run, from the archive.
    QHash<Key, Known> before;
    const bool knownFolder = onCard_.contains(folder);
    if (reading && knownFolder) {
        before = onCard_.value(folder);
        // A reading that finds every page as the last one did writes nothing.
        bool same = static_cast<qsizetype>(pages.size()) == before.size();
        for (size_t i = 0; same && i < pages.size(); ++i) {
            const auto it = before.constFind(pages[i].first);
            same = it != before.cend() && unpackInfo(it->info).state == pages[i].second->State;
        }
        if (same)
            return result;
    }

    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    const qint64 folderKey = folderId(folder);
    if (folderKey < 0)
        return fail(sqlite3_errcode(db_));
    if (reading && !knownFolder) {
        Statement& held = statement(
            4, "SELECT id, coalesce(minute, id / 4), info, text FROM pages WHERE folder = ?1 AND info & 1 = 0");
        held.bind(1, folderKey);
        while ((rc = held.step()) == SQLITE_ROW)
            before.insert(Key{held.integer(1), unpackInfo(held.integer(2)).number, held.pageText(3)},
                          Known{held.integer(0), held.integer(2)});
        if (rc != SQLITE_DONE)
            return fail(rc);
    }

    QHash<Key, Known> now;
    now.reserve(static_cast<qsizetype>(pages.size()));
    for (const auto& [key, m] : pages) {
        if (const auto it = before.constFind(key); it != before.cend()) {
            Info info = unpackInfo(it->info);
            if (info.state != m->State) {
                info.state = m->State;
                Statement& update = statement(5, "UPDATE pages SET info = ?2 WHERE id = ?1");
                if (update.bind(1, it->id).bind(2, packInfo(info)).step() != SQLITE_DONE)
                    return fail(sqlite3_errcode(db_));
                ++result.changed;
            }
            now.insert(key, Known{it->id, packInfo(info)});
            continue;
        }
        // In the minute's own ids, or among the pages that did not find room in their minute (those
        // with a minute of their own), with the same text (compared as the table holds it) and the
        // same number.
        Statement& find = statement(
            6, "SELECT id, info, folder FROM pages WHERE id BETWEEN ?3 AND ?4 AND minute IS NULL AND text = ?2"
               " UNION ALL SELECT id, info, folder FROM pages WHERE minute = ?1 AND text = ?2");
        find.bind(1, key.minute).bindPageText(2, key.text);
        find.bind(3, key.minute * kSlotsPerMinute).bind(4, key.minute * kSlotsPerMinute + kSlotsPerMinute - 1);
        while ((rc = find.step()) == SQLITE_ROW && unpackInfo(find.integer(1)).number != key.number) {
        }
        if (rc == SQLITE_ROW) {
            const qint64 id = find.integer(0);
            Info info = unpackInfo(find.integer(1));
            // The state as this reading has it, on the card again (a page kept from an old card file
            // that is read from a card now), in this folder.
            const bool changed = reading && (info.state != m->State || info.gone || find.integer(2) != folderKey);
            find.reset();
            if (changed) {
                info.state = m->State;
                info.gone = false;
                Statement& update = statement(7, "UPDATE pages SET info = ?2, folder = ?3 WHERE id = ?1");
                if (update.bind(1, id).bind(2, packInfo(info)).bind(3, folderKey).step() != SQLITE_DONE)
                    return fail(sqlite3_errcode(db_));
                ++result.changed;
            }
            now.insert(key, Known{id, packInfo(info)});
            continue;
        }
        find.reset();
        if (rc != SQLITE_DONE)
            return fail(rc);
        const std::optional<qint64> id = newId(key.minute);
        if (!id)
            return fail(sqlite3_errcode(db_));
        HistoryPage page;
        page.id = *id;
        page.minute = key.minute;
        page.number = key.number;
        page.callType = m->CallType;
        page.state = m->State;
        page.onCard = reading;
        page.firstRead = readAt;
        page.text = key.text;
        if (!insertPage(page, folderKey))
            return fail(sqlite3_errcode(db_));
        ++result.added;
        now.insert(key, Known{*id, packInfo(Info{page.number, page.callType, page.state, !page.onCard})});
    }
    if (reading) {
        // Pages the last reading held that this one does not: deleted from the card.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (now.contains(it.key()))
                continue;
            Statement& gone = statement(10, "UPDATE pages SET info = info | 1 WHERE id = ?1");
            if (gone.bind(1, it->id).step() != SQLITE_DONE)
                return fail(sqlite3_errcode(db_));
            ++result.changed;
        }
    }
    // No statement may stay open past the transaction: it would keep its snapshot, and with it the
    // WAL from being checkpointed.
    resetStatements();
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    if (reading)
        onCard_.insert(folder, std::move(now));
    return result;
}

qint64 HistoryArchive::pruneBefore(qint64 minute) {
    if (!db_)
        return -1;
    // In steps of a few thousand pages, so that the WAL stays small and a reading waits little.
    qint64 removed = 0;
    for (;;) {
        if (!exec("BEGIN IMMEDIATE"))
            return -1;
        // The pages of a minute lie at its ids or (a full minute's) within a day after them.
        Statement& old =
            statement(11, "SELECT id, text FROM pages WHERE id < ?2 AND coalesce(minute, id / 4) < ?1 LIMIT 2000");
        old.bind(1, minute).bind(2, (minute + 1440) * kSlotsPerMinute);
        std::vector<std::pair<qint64, QString>> batch;
        int rc;
        while ((rc = old.step()) == SQLITE_ROW)
            batch.emplace_back(old.integer(0), old.pageText(1));
        bool ok = rc == SQLITE_DONE;
        for (const auto& [id, text] : batch) {
            if (!ok)
                break;
            // The text index is told which words leave with each page: the folded text it was given.
            Statement& unindex = statement(12, "INSERT INTO search(search, rowid, body) VALUES ('delete', ?1, ?2)");
            ok = unindex.bind(1, id).bind(2, indexedText(text)).step() == SQLITE_DONE;
            Statement& remove = statement(13, "DELETE FROM pages WHERE id = ?1");
            ok = ok && remove.bind(1, id).step() == SQLITE_DONE;
        }
        if (!ok || !exec("COMMIT")) {
            exec("ROLLBACK");
            return -1;
        }
        removed += static_cast<qint64>(batch.size());
        if (batch.size() < 2000)
            break;
    }
    if (removed > 0)
        for (auto& folder : onCard_)
            folder.removeIf([minute](const QHash<Key, Known>::iterator& it) { return it.key().minute < minute; });
    return removed;
}

std::optional<QDate> HistoryArchive::lastPruned() {
    Statement& s = statement(14, "SELECT value FROM meta WHERE key = 'last_pruned'");
    const QDate day = s.step() == SQLITE_ROW ? QDate::fromString(s.text(0), Qt::ISODate) : QDate();
    s.reset();
    return day.isValid() ? std::optional(day) : std::nullopt;
}

void HistoryArchive::setLastPruned(QDate day) {
    Statement& s = statement(15, "INSERT OR REPLACE INTO meta(key, value) VALUES ('last_pruned', ?1)");
    s.bind(1, day.toString(Qt::ISODate)).step();
    s.reset();
}

namespace {
struct Bounds {
    qint64 lowId, highId, firstMinute, lastMinute;
};

Bounds boundsOf(const HistoryQuery& query, std::optional<qint64> beforeId) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    Bounds b{std::numeric_limits<qint64>::min(), kMax, std::numeric_limits<qint64>::min(), kMax};
    if (query.from) {
        b.firstMinute = minuteOfDate(*query.from);
        b.lowId = b.firstMinute * HistoryArchive::kSlotsPerMinute;
    }
    if (query.to) {
        b.lastMinute = minuteOfDate(query.to->addDays(1)) - 1;
        // A page of a full minute can lie among the ids of the minutes after it: a day's margin.
        b.highId = (b.lastMinute + 1 + 1440) * HistoryArchive::kSlotsPerMinute;
    }
    if (beforeId)
        b.highId = std::min(b.highId, *beforeId - 1);
    return b;
}
} // namespace

std::optional<QStringList> HistoryArchive::vocabulary(int slot, const char* sql, const QString& word) {
    Statement& s = statement(slot, sql);
    s.bind(1, word).bind(2, kMostShortWordTerms + 1);
    QStringList terms;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        terms.append(quoted(s.text(0)));
    s.reset();
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return terms;
}

// The vocabulary holds every term the text index was ever given (pruning leaves it), so a word that
// lies in none of its terms is in no text. Its look-ups are ranges of its indexes: from a word to
// the word followed by two U+10FFFF (the last character there is) lie all terms, or ends of terms,
// that begin with the word.
std::optional<QString> HistoryArchive::indexQuery(const QStringList& words) {
    auto anyOf = [](const QStringList& terms) -> QString { return u'(' + terms.join(QStringLiteral(" OR ")) + u')'; };
    QStringList groups;
    for (const QString& word : words) {
        const QList<uint> chars = word.toUcs4();
        const auto* ucs4 = reinterpret_cast<const char32_t*>(chars.constData());
        if (chars.size() >= 4) {
            groups.append(longWordQuery(word));
            continue;
        }
        if (chars.size() == 3) {
            // The word is a term of a text that holds it, or lies between two of its terms: the one
            // before it, which ends in the word's first two characters, and the one after it, which
            // begins with its last two. Of those, the ones the vocabulary holds; where one side has
            // too many, the other side alone; where both have, the word is left to the check of
            // every candidate (and to the scan when it is the only word).
            const std::optional<QStringList> self =
                vocabulary(26, "SELECT term FROM trigrams WHERE term = ?1 LIMIT ?2", word);
            const std::optional<QStringList> before =
                vocabulary(24, "SELECT term FROM trigrams WHERE substr(term, 2) = ?1 LIMIT ?2", QString::fromUcs4(ucs4, 2));
            const std::optional<QStringList> after = vocabulary(
                25, "SELECT term FROM trigrams WHERE term >= ?1 AND term <= ?1 || char(1114111, 1114111) LIMIT ?2",
                QString::fromUcs4(ucs4 + 1, 2));
            if (!self || !before || !after)
                continue; // unreadable: the check of every candidate decides
            if (self->isEmpty() && (before->isEmpty() || after->isEmpty()))
                return std::nullopt;
            QStringList either = *self;
            if (!before->isEmpty() && !after->isEmpty()) {
                QStringList between;
                for (const QStringList* side : {&*before, &*after})
                    if (side->size() <= kMostShortWordTerms)
                        between.append(anyOf(*side));
                if (between.isEmpty())
                    continue;
                either.append(u'(' + between.join(QStringLiteral(" AND ")) + u')');
            }
            groups.append(anyOf(either));
            continue;
        }
        // A word of one or two characters: the terms it lies in. When there are too many it is left
        // to the scan, which finds a common word early and reads every text for a rare one (an OR of
        // that many terms would cost more: some 60 us a term); when there are none, no text holds it.
        const std::optional<QStringList> terms =
            vocabulary(23, "SELECT term FROM trigrams WHERE term >= ?1 AND term <= ?1 || char(1114111, 1114111)"
                           " UNION SELECT term FROM trigrams"
                           " WHERE substr(term, 2) >= ?1 AND substr(term, 2) <= ?1 || char(1114111, 1114111)"
                           " UNION SELECT term FROM trigrams WHERE substr(term, 3) = ?1 LIMIT ?2",
                       word);
        if (!terms)
            continue; // unreadable: the scan decides
        if (terms->isEmpty())
            return std::nullopt;
        if (terms->size() <= kMostShortWordTerms)
            groups.append(anyOf(*terms));
    }
    return groups.join(QStringLiteral(" AND "));
}

std::vector<HistoryPage> HistoryArchive::search(const HistoryQuery& query, int limit, std::optional<qint64> beforeId,
                                                Status* status) {
    std::vector<HistoryPage> pages;
    bool ok = forEachLimited(query, limit, beforeId, [&](const HistoryPage& p) {
        pages.push_back(p);
        return true;
    }, status);
    if (!ok)
        pages.clear();
    return pages;
}

bool HistoryArchive::forEach(const HistoryQuery& query, const std::function<bool(const HistoryPage&)>& each) {
    return forEachLimited(query, -1, std::nullopt, each, nullptr);
}

bool HistoryArchive::forEachLimited(const HistoryQuery& query, int limit, std::optional<qint64> beforeId,
                                    const std::function<bool(const HistoryPage&)>& each, Status* status) {
    if (status)
        *status = Status::Failed;
    if (!db_)
        return false;
    const QStringList words = searchfold::words(query.text);
    const std::optional<QString> trigrams = indexQuery(words);
    if (!trigrams) { // a word the archive holds nowhere
        if (status)
            *status = Status::Ok;
        return true;
    }
    const bool indexed = !trigrams->isEmpty();
    const Bounds b = boundsOf(query, beforeId);
    Statement& s = statement(indexed ? 16 : 17, searchSql(indexed, false).constData());
    if (indexed)
        s.bind(1, *trigrams);
    s.bind(2, words.join(u'\n')).bind(3, b.lowId).bind(4, b.highId).bind(5, b.firstMinute).bind(6, b.lastMinute);
    s.bind(7, query.callType).bind(8, static_cast<qint64>(query.state)).bind(9, limit);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        HistoryPage p;
        p.id = s.integer(0);
        p.minute = s.integer(1);
        const Info info = unpackInfo(s.integer(2));
        p.number = info.number;
        p.callType = info.call;
        p.state = info.state;
        p.onCard = !info.gone;
        p.firstRead = kEpochSeconds + p.minute * 60 + s.integer(3);
        p.folder = s.text(4);
        p.text = s.pageText(5);
        if (!each(p)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    s.reset();
    if (status)
        *status = statusOf(rc);
    return rc == SQLITE_DONE;
}

std::optional<qint64> HistoryArchive::count(const HistoryQuery& query) {
    if (!db_)
        return std::nullopt;
    const QStringList words = searchfold::words(query.text);
    const std::optional<QString> trigrams = indexQuery(words);
    if (!trigrams)
        return 0;
    const bool indexed = !trigrams->isEmpty();
    const Bounds b = boundsOf(query, std::nullopt);
    Statement& s = statement(indexed ? 18 : 19, searchSql(indexed, true).constData());
    if (indexed)
        s.bind(1, *trigrams);
    s.bind(2, words.join(u'\n')).bind(3, b.lowId).bind(4, b.highId).bind(5, b.firstMinute).bind(6, b.lastMinute);
    s.bind(7, query.callType).bind(8, static_cast<qint64>(query.state));
    std::optional<qint64> n;
    if (s.step() == SQLITE_ROW)
        n = s.integer(0);
    s.reset();
    return n;
}

void HistoryArchive::interrupt() {
    if (sqlite3* db = open_.load())
        sqlite3_interrupt(db);
}

HistoryArchive::TextBytes HistoryArchive::textBytes() {
    TextBytes bytes;
    Statement& s = statement(20, "SELECT text FROM pages");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        const QString text = s.pageText(0);
        bytes.cp932 += cp932::encode(text).bytes.size();
        bytes.utf8 += text.toUtf8().size();
        ++bytes.pages;
    }
    s.reset();
    if (rc != SQLITE_DONE)
        bytes = {-1, -1, -1};
    return bytes;
}

qint64 HistoryArchive::pageCount() {
    Statement& s = statement(21, "SELECT count(*) FROM pages");
    const qint64 n = s.step() == SQLITE_ROW ? s.integer(0) : -1;
    s.reset();
    return n;
}
