/*
 * Keeps settings as typed values in memory and mirrors them to one SQLite table. Reads are
 * answered from _values alone; Set, DeleteKey and DeleteAll change _values at once and record the
 * change in _pending and _pendingDeleteAll, which CommitFrame writes as one transaction and clears
 * only when it succeeds. Open prepares all of this: OpenFile checks and loads the store, a damaged
 * file is moved aside and replaced, and one that cannot be used leaves _db null. Reading and
 * writing then still work in memory while commits report failure.
 */
#include "engine/prefs/Preferences.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "engine/log/Logger.h"
#include "engine/prefs/StoreCommits.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// Stored in PRAGMA user_version; a store with another number was not written by this code.
constexpr int SchemaVersion = 1;
// These numbers are stored in the type column of the rows, so changing one makes existing rows
// read as another type or be dropped.
enum TypeCode : int { IntType = 0, FloatType = 1, StringType = 2 };

// Table and version number appear in one transaction. A process killed between the two would
// otherwise leave a table with version 0, which OpenFile rejects. The value column has no declared
// type, so SQLite stores each value in the form it was bound, which is what ReadRows checks
// against the type code.
std::string CreateSchemaSql() {
    return "BEGIN IMMEDIATE;"
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
           "PRAGMA user_version = " +
           std::to_string(SchemaVersion) + ";COMMIT;";
}
// ON CONFLICT(key) compiles only when the table has a unique constraint on key; OpenFile uses that
// to detect a table of the wrong shape.
constexpr const char* UpsertSql =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* DeleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* DeleteAllSql = "DELETE FROM prefs";

enum class FileOutcome { Opened, Created, ReadOnly, Damaged, Unusable };

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { _rc = sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int PrepareResult() const { return _rc; }
    sqlite3_stmt* Get() const { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc = SQLITE_OK;
};

bool IsDamage(int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The first schema object the game did not make ("trigger \"wipe\""), or empty when there is none:
// the prefs table and the index SQLite itself makes for its key.
std::string ForeignSchemaObject(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    std::string found;
    // An underscore matches any character in LIKE, hence the escapes. An index SQLite makes itself
    // has no SQL text, which is what the sql IS NULL test asks for. A schema that cannot be
    // queried is reported like a foreign object.
    if (sqlite3_prepare_v2(
            db,
            "SELECT type, name FROM sqlite_schema WHERE NOT ((type = 'table' AND name = 'prefs') OR"
            " (type = 'index' AND tbl_name = 'prefs' AND name LIKE 'sqlite\\_autoindex\\_prefs\\_%' ESCAPE "
            "'\\'"
            " AND sql IS NULL)) ORDER BY rowid LIMIT 1",
            -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return "the schema cannot be read";
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const unsigned char* value = sqlite3_column_text(statement, column);
            return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        found = text(0) + " \"" + EscapeControl(text(1)) + "\"";
    }
    sqlite3_finalize(statement);
    return found;
}

// Adds the connection's own message when it differs from the general text for the code, as in "SQL
// logic error (no such table: prefs)". That message belongs to the latest call on the connection,
// so callers build the text before any ROLLBACK, finalise or close.
std::string Problem(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db != nullptr) {
        const char* message = sqlite3_errmsg(db);
        if (message != nullptr && text != message) {
            text += " (";
            text += message;
            text += ")";
        }
    }
    return text;
}

// Runs a statement that yields one row with one column and reads it as text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    Statement stmt(db, sql);
    if (stmt.PrepareResult() != SQLITE_OK) {
        return stmt.PrepareResult();
    }
    const int rc = sqlite3_step(stmt.Get());
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.Get(), 0));
        out = text != nullptr ? text : "";
        return SQLITE_OK;
    }
    // No row counts as success and leaves out as the caller set it. When there are several rows,
    // as a failing integrity_check can give, only the first is read.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
    Statement stmt(db, sql);
    if (stmt.PrepareResult() != SQLITE_OK) {
        return stmt.PrepareResult();
    }
    const int rc = sqlite3_step(stmt.Get());
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(stmt.Get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

bool Taken(const fs::path& path) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    return !ec && type != fs::file_type::not_found;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// Renames the store and its journal files aside, never over an existing file. The journal
// files keep their suffixes so the kept copy still opens with its last transactions.
bool MoveAside(const fs::path& file, fs::path& copy, std::string& problem) {
    const fs::path base = WithSuffix(file, ".damaged-" + UtcStamp());
    copy = base;
    // The stamp has one-second steps, so a second damaged store within the same second gets "-2"
    // after it, a third "-3".
    for (int n = 2; Taken(copy); ++n) {
        std::string suffix = "-";
        suffix += std::to_string(n);
        copy = WithSuffix(base, suffix);
    }
    std::error_code ec;
    fs::rename(file, copy, ec);
    if (ec) {
        problem = "it could not be renamed to " + copy.string() + ": " + ec.message();
        copy.clear();
        return false;
    }
    // A journal left at the old name would be replayed into the fresh store, so failing to
    // move one makes the folder unusable rather than risking that.
    for (std::string_view suffix : {"-wal", "-journal", "-shm"}) {
        const fs::path companion = WithSuffix(file, suffix);
        if (!Taken(companion)) {
            continue;
        }
        fs::rename(companion, WithSuffix(copy, suffix), ec);
        if (ec) {
            problem = "its journal " + companion.string() + " could not be moved: " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

int SaturatingAdd(int a, int b) {
    // The sum is made in 64 bits, where it cannot overflow: INT_MAX + 1 is 2147483648 there and is
    // clamped back to 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

Preferences::Preferences() = default;

Preferences::~Preferences() {
    // Has to come before CloseFile, which takes away the connection and statements the commit
    // uses. A batch that fails here is lost with the object.
    Save();
    CloseFile();
}

void Preferences::CloseFile() {
    // Finalising null does nothing, so this also serves a store that was never opened. Clearing
    // the pointers allows a second call and lets CommitFrame see that there is no store.
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    sqlite3_finalize(_deleteAll);
    _upsert = _delete = _deleteAll = nullptr;
    if (_db != nullptr) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

PrefsOpenResult Preferences::Open(const fs::path& folder) {
    // Writes the old store's last batch while its connection is still open; the lines below then
    // forget everything about that store. A batch that cannot be saved is discarded with it.
    Save();
    CloseFile();
    _values.clear();
    _pending.clear();
    _pendingDeleteAll = false;
    _commitFailing = false;
    _openResult = {};

    PrefsOpenResult result;
    const fs::path file = folder / FileName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        result.Message = "Preferences folder " + folder.string() + " cannot be used (" +
                         (ec ? ec.message() : std::string("not a folder")) +
                         "); settings and progress will not be saved this session";
        Log().Error(result.Message);
        return _openResult = result;
    }

    std::string problem;
    bool damaged = false;
    FileOutcome outcome;
    const fs::file_status status = fs::status(file, ec);
    // A folder, or anything else that is not a regular file, at the store's name is handled as
    // damage and moved aside. A missing file is not damage: OpenFile creates it.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        outcome = FileOutcome::Damaged;
        problem = "it is not a file";
    } else {
        outcome = OpenFile(file, problem, damaged) ? FileOutcome::Opened : FileOutcome::Unusable;
        if (outcome == FileOutcome::Unusable && damaged) {
            outcome = FileOutcome::Damaged;
        }
    }

    if (outcome == FileOutcome::Damaged) {
        // MoveAside and the second OpenFile write their own reason into problem, so the original
        // one is kept for the messages.
        const std::string damage = problem;
        if (!MoveAside(file, result.DamagedCopy, problem)) {
            result.Message =
                "Preferences store " + file.string() + " is damaged (" + damage +
                ") and could not be kept aside (" + problem +
                "); it was left untouched and settings and progress will not be saved this session";
            Log().Error(result.Message);
            return _openResult = result;
        }
        if (!OpenFile(file, problem, damaged)) {
            result.Message = "Preferences store " + file.string() + " was damaged (" + damage +
                             "); kept it as " + result.DamagedCopy.string() +
                             ", but a new store cannot be made (" + problem +
                             "); settings and progress will not be saved this session";
            Log().Error(result.Message);
            return _openResult = result;
        }
        result.Status = PrefsOpenStatus::Recovered;
        result.File = file;
        result.Message = "Preferences store " + file.string() + " was damaged (" + damage + "); kept it as " +
                         result.DamagedCopy.string() + " and started a new store";
        Log().Error(result.Message);
        return _openResult = result;
    }

    if (outcome == FileOutcome::Unusable) {
        // A store that can be read but not written still gives this session the player's values.
        if (_values.empty() && fs::is_regular_file(file, ec)) {
            // Reached only when OpenFile loaded no rows; for a read-only store it may already have
            // filled _values before failing.
            ReadWithoutWriting(file, _values);
        }
        result.Message = "Preferences store " + file.string() + " cannot be used (" + problem +
                         "); it was left untouched and settings and progress will not be saved this session";
        Log().Error(result.Message);
        return _openResult = result;
    }

    result.Status = _openResult.Status;
    result.File = file;
    result.DroppedValues = std::move(_openResult.DroppedValues);
    for (const std::string& line : result.DroppedValues) {
        Log().Error("Preferences store " + file.string() + ": " + line +
                    "; that key was dropped and reads as its default");
    }
    // The rows go at the next commit, so that each is reported once.
    for (std::string& key : _droppedKeys) {
        // An empty optional in _pending stands for a row to delete. _values needs no change, as
        // ReadRows did not put these keys there.
        _pending.insert_or_assign(std::move(key), std::nullopt);
    }
    _droppedKeys.clear();
    return _openResult = result;
}

// On success _db is open, the statements are ready, _values holds every row and
// _openResult.Status says Opened or Created. On failure `damaged` tells a file that is not a
// store of ours from one that cannot be reached; rows of a read-only store are still loaded.
bool Preferences::OpenFile(const fs::path& file, std::string& problem, bool& damaged) {
    damaged = false;
    sqlite3* db = nullptr;
    // A successful open proves little: SQLite reads the file only at the first query, so a file
    // that is no database shows up at user_version below. A write-protected file is opened
    // read-only instead of failing, which is why sqlite3_db_readonly is asked later.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Shared exit for the failures below. The message arrives already built, because it is read
    // from the connection that is closed here; SQLite normally hands out a handle that needs
    // closing even when opening failed.
    auto fail = [&](int code, std::string text) {
        damaged = IsDamage(code);
        problem = std::move(text);
        sqlite3_close_v2(db);
        return false;
    };
    if (rc != SQLITE_OK) {
        return fail(rc, Problem(db, rc));
    }
    sqlite3_extended_result_codes(db, 1);
    // Another process holding a lock is waited for up to 1000 ms before a call returns
    // SQLITE_BUSY, which IsDamage does not count as damage.
    sqlite3_busy_timeout(db, 1000);

    std::int64_t version = 0;
    if (rc = QueryInt(db, "PRAGMA user_version", version); rc != SQLITE_OK) {
        return fail(rc, Problem(db, rc));
    }
    std::string check;
    if (rc = QueryText(db, "PRAGMA integrity_check", check); rc != SQLITE_OK) {
        return fail(rc, Problem(db, rc));
    }
    if (check != "ok") {
        return fail(SQLITE_CORRUPT, "integrity check failed: " + check);
    }
    std::int64_t tables = 0;
    if (rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables); rc != SQLITE_OK) {
        return fail(rc, Problem(db, rc));
    }
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    bool created = false;
    // The version and the object count together tell whose file this is. Version 0 with no objects
    // is a new or empty file and gets the schema; version 0 with objects belongs to something else
    // and is rejected as damage; version 1 goes on to the check for foreign objects. Version 1
    // without the table fails later, in ReadRows.
    if (version == 0 && tables == 0) {
        if (readOnly) {
            return fail(SQLITE_READONLY, "the file is read-only");
        }
        // sqlite3_exec stops at the first statement that fails, which can leave the transaction
        // open, hence the ROLLBACK. The text is taken first, since ROLLBACK replaces the
        // connection's message.
        if (rc = sqlite3_exec(db, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            std::string text = Problem(db, rc);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, std::move(text));
        }
        created = true;
    } else if (version != SchemaVersion) {
        return fail(SQLITE_NOTADB, "unexpected schema version " + std::to_string(version));
    } else if (std::string other = ForeignSchemaObject(db); !other.empty()) {
        // A trigger or a view could rewrite or delete rows behind every later write.
        return fail(SQLITE_NOTADB, "unexpected schema: " + other);
    }

    ValueMap values;
    DroppedRows dropped;
    if (rc = ReadRows(db, values, problem, dropped); rc != SQLITE_OK) {
        return fail(rc, problem);
    }
    // A prefs table the writes do not fit (no key constraint) was not made by this code: it is a
    // damaged store to keep aside and replace, found before anything is written to it, rather than
    // a reason to stop saving for good.
    if (const Statement probe(db, UpsertSql); (probe.PrepareResult() & 0xFF) == SQLITE_ERROR) {
        return fail(SQLITE_NOTADB, "unexpected schema: " + Problem(db, probe.PrepareResult()));
    }
    _droppedKeys.clear();
    _openResult.DroppedValues.clear();
    for (auto& [key, line] : dropped) {
        _droppedKeys.push_back(std::move(key));
        _openResult.DroppedValues.push_back(std::move(line));
    }

    if (readOnly) {
        // Stored before reporting failure, so that the session still has the player's values; _db
        // stays null and nothing can be saved. SQLITE_READONLY is not damage, so Open leaves the
        // file where it is.
        _values = std::move(values);
        return fail(SQLITE_READONLY, "the file is read-only");
    }
    // WAL keeps a killed process from breaking the store and makes a commit a single append;
    // NORMAL sync there still never leaves a half-written batch, it only lets a power cut drop
    // the last commits. A file system without WAL support falls back to a synced rollback journal.
    // Not in the browser: its in-memory file system accepts WAL, so the fallback never comes, and the
    // log would grow without a checkpoint. The rollback journal there is copied out with the store.
#ifdef __EMSCRIPTEN__
    constexpr const char* JournalSql = "PRAGMA journal_mode = DELETE";
#else
    constexpr const char* JournalSql = "PRAGMA journal_mode = WAL";
#endif
    std::string mode;
    if (rc = QueryText(db, JournalSql, mode); rc != SQLITE_OK) {
        return fail(rc, Problem(db, rc));
    }
    const char* syncSql = mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL";
    if (rc = sqlite3_exec(db, syncSql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        return fail(rc, Problem(db, rc));
    }

    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    // These three are kept until CloseFile, and the flag tells SQLite to expect long use. The
    // chain stops at the first failure; statements not reached are still null and finalising them
    // does nothing.
    if ((rc = sqlite3_prepare_v3(db, UpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr)) !=
            SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db, DeleteSql, -1, SQLITE_PREPARE_PERSISTENT, &del, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db, DeleteAllSql, -1, SQLITE_PREPARE_PERSISTENT, &delAll, nullptr)) !=
            SQLITE_OK) {
        std::string text = Problem(db, rc);
        sqlite3_finalize(upsert);
        sqlite3_finalize(del);
        sqlite3_finalize(delAll);
        return fail(rc, std::move(text));
    }

    // The members are set only here, after the last step that can fail, so a failed call leaves
    // _db and the statements null, as CloseFile left them.
    _db = db;
    _upsert = upsert;
    _delete = del;
    _deleteAll = delAll;
    _values = std::move(values);
    _openResult.Status = created ? PrefsOpenStatus::Created : PrefsOpenStatus::Opened;
    return true;
}

// Reports at two levels: a returned error condemns the whole store, while an entry in dropped
// gives up a single row and goes on. A row has to match on both its type code and the form in
// which SQLite stored the value.
int Preferences::ReadRows(sqlite3* db, ValueMap& values, std::string& problem, DroppedRows& dropped) {
    Statement select(db, "SELECT key, type, value FROM prefs");
    if (select.PrepareResult() != SQLITE_OK) {
        // A store of ours always has this table.
        problem = "unexpected schema: " + Problem(db, select.PrepareResult());
        return SQLITE_NOTADB;
    }
    int rc;
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.Get();
        // SQLite does not enforce the declared column type here, so a blob can sit in the key
        // column.
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
            problem = "a key that is not text";
            return SQLITE_CORRUPT;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(row, 0)));
        const std::string where = "key \"" + EscapeControl(key) + "\": ";
        // One bad value loses that key alone, never the player's other values.
        auto drop = [&](std::string text) { dropped.emplace_back(key, where + std::move(text)); };
        if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
            drop("type is not a number");
            continue;
        }
        const std::int64_t type = sqlite3_column_int64(row, 1);
        const int valueType = sqlite3_column_type(row, 2);
        if (type == IntType && valueType == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(row, 2);
            // 2147483648, one past INT_MAX, is dropped here; a plain cast would turn it into a
            // negative number.
            if (v < INT_MIN || v > INT_MAX) {
                drop("int value " + std::to_string(v) + " is outside the 32-bit range");
                continue;
            }
            values.emplace(std::move(key), static_cast<int>(v));
        } else if (type == FloatType && valueType == SQLITE_FLOAT) {
            values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(row, 2)));
        } else if (type == FloatType && valueType == SQLITE_NULL) {
            // SQLite stores a NaN as NULL.
            values.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else if (type == StringType && valueType == SQLITE_TEXT) {
            values.emplace(std::move(key),
                           std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                       static_cast<size_t>(sqlite3_column_bytes(row, 2))));
        } else {
            drop("value does not match its type " + std::to_string(type));
        }
    }
    if (rc != SQLITE_DONE) {
        problem = Problem(db, rc);
        return rc;
    }
    return SQLITE_OK;
}

bool Preferences::ReadWithoutWriting(const fs::path& file, ValueMap& values) {
    // "immutable" lets SQLite read a WAL store without making its -shm file. It skips a -wal
    // left by a killed process, so the values may be a few commits old; this is only a copy for
    // a session that cannot save anyway.
    std::string uri = "file:";
    std::error_code ec;
    // Builds a file: URI, in which a '?' or '#' in a folder name would end the path. Bytes other
    // than those listed become a percent sign and two hex digits: a space, 0x20, gives "%20", and
    // a '?', 0x3F, gives "%3F".
    for (unsigned char c : fs::absolute(file, ec).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(static_cast<char>(c));
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            uri += {'%', Hex[c >> 4], Hex[c & 0xF]};
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::int64_t version = 0;
    std::string problem;
    ValueMap read;
    DroppedRows dropped;
    // Any failed step leaves values as it was. Rows that ReadRows drops are not reported here and
    // read as their defaults.
    const bool ok = rc == SQLITE_OK && QueryInt(db, "PRAGMA user_version", version) == SQLITE_OK &&
                    version == SchemaVersion && ReadRows(db, read, problem, dropped) == SQLITE_OK;
    sqlite3_close_v2(db);
    if (ok) {
        values = std::move(read);
    }
    return ok;
}

const Preferences::Value* Preferences::Find(std::string_view key) const {
    // The pointer leads into _values and goes stale once the key is deleted or the values are
    // cleared or reloaded.
    const auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    const Value* value = Find(key);
    // There is no conversion between types: a key that holds the float 3.0 reads as the default
    // here. GetFloat and GetString work the same way.
    const int* v = value != nullptr ? std::get_if<int>(value) : nullptr;
    return v != nullptr ? *v : defaultValue;
}

// Besides reading, this repairs: a value of the wrong type or out of range is logged and
// overwritten with the default, so the complaint comes once. That holds only when defaultValue
// lies within min and max, which is not checked. A missing key returns the default and stores
// nothing.
int Preferences::GetIntInRange(std::string_view key, int defaultValue, int min, int max) {
    const Value* value = Find(key);
    if (value == nullptr) {
        return defaultValue;
    }
    const int* v = std::get_if<int>(value);
    if (v == nullptr) {
        // The message reads through value, so it is built before SetInt overwrites what value
        // points to.
        Log().Error("Preferences: key \"" + EscapeControl(key) + "\" holds " +
                    (std::holds_alternative<float>(*value) ? "a float" : "a text") +
                    ", not an int; it is replaced by " + std::to_string(defaultValue));
        SetInt(key, defaultValue);
        return defaultValue;
    }
    if (*v >= min && *v <= max) {
        return *v;
    }
    Log().Error("Preferences: key \"" + EscapeControl(key) + "\" holds " + std::to_string(*v) + ", outside " +
                std::to_string(min) + " to " + std::to_string(max) + "; it is replaced by " +
                std::to_string(defaultValue));
    SetInt(key, defaultValue);
    return defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const Value* value = Find(key);
    const float* v = value != nullptr ? std::get_if<float>(value) : nullptr;
    return v != nullptr ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key);
    const std::string* v = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return v != nullptr ? *v : std::string(defaultValue);
}

bool Preferences::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

std::vector<std::string> Preferences::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_values.size());
    for (const auto& entry : _values) {
        keys.push_back(entry.first);
    }
    return keys;
}

// The newest value replaces any earlier one queued for the key, so setting a key ten times between
// commits costs one row write, and setting it after a DeleteKey turns the queued delete back into
// an upsert. The value is copied into _pending first and moved into _values last.
void Preferences::Set(std::string_view key, Value value) {
    // In memory the batch is kept too, so Save() can say that these writes are not on disk.
    if (auto pending = _pending.find(key); pending == _pending.end()) {
        _pending.emplace(std::string(key), value);
    } else {
        pending->second = value;
    }
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void Preferences::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void Preferences::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void Preferences::DeleteKey(std::string_view key) {
    const auto it = _values.find(key);
    if (it == _values.end()) {
        return;
    }
    _values.erase(it);
    _pending.insert_or_assign(std::string(key), std::nullopt);
}

void Preferences::DeleteAll() {
    // Earlier queued writes are pointless once the table is emptied, so one flag replaces them.
    // CommitFrame runs the delete before the batch: DeleteAll followed by SetInt("a", 1) leaves
    // just the row a.
    _values.clear();
    _pending.clear();
    _pendingDeleteAll = true;
}

bool Preferences::Save() {
    return CommitFrame();
}

bool Preferences::CommitFrame() {
    if (!HasPendingWrites()) {
        return true;
    }
    // Without a store the batch stays queued, and the caller learns that it is not on disk.
    if (_db == nullptr) {
        return false;
    }
    // Makes the statement ready for the next row and turns SQLITE_DONE into SQLITE_OK, so one rc
    // can steer the whole batch. The bindings are cleared because they point into _pending without
    // owning the text.
    auto stepped = [](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    // Takes the write lock at the start, so a store locked by another writer fails here, before
    // any row is touched.
    int rc = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && _pendingDeleteAll) {
        rc = stepped(_deleteAll);
    }
    for (auto it = _pending.begin(); rc == SQLITE_OK && it != _pending.end(); ++it) {
        const std::string& key = it->first;
        const std::optional<Value>& value = it->second;
        sqlite3_stmt* stmt = value ? _upsert : _delete;
        // SQLITE_STATIC makes SQLite use the string in place; the entry stays unchanged in
        // _pending until the step is over.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            if (const int* i = std::get_if<int>(&*value)) {
                sqlite3_bind_int(stmt, 2, IntType);
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&*value)) {
                sqlite3_bind_int(stmt, 2, FloatType);
                sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
            } else {
                const auto& s = std::get<std::string>(*value);
                sqlite3_bind_int(stmt, 2, StringType);
                sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        rc = stepped(stmt);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const std::string problem = Problem(_db, rc);
        // Autocommit is off only while a transaction is open. After a failed BEGIN, or an error on
        // which SQLite rolled back by itself, there is nothing to undo and ROLLBACK would only
        // fail.
        if (sqlite3_get_autocommit(_db) == 0) {
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // Logged once per run of failures; the batch is kept and retried every frame.
        if (!_commitFailing) {
            Log().Error("Preferences could not be saved to " + _openResult.File.string() + " (" + problem +
                        "); will keep trying");
        }
        _commitFailing = true;
        return false;
    }
    if (_commitFailing) {
        Log().Info("Preferences saved to " + _openResult.File.string() + " again");
    }
    _commitFailing = false;
    CountStoreCommit();
    _pending.clear();
    _pendingDeleteAll = false;
    return true;
}

}  // namespace engine
