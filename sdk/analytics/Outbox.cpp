#include "sdk/analytics/Outbox.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <system_error>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/StoreCommits.h"

namespace sdk::analytics {
namespace {

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS outbox ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " service TEXT NOT NULL,"
    " time TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " parameters TEXT NOT NULL DEFAULT '{}')";
constexpr const char* InsertRow =
    "INSERT INTO outbox (service, time, name, parameters) VALUES (?1, ?2, ?3, ?4)";
// The ids are AUTOINCREMENT, never reused: the newest MaxRows rows are those above this bound.
constexpr const char* PruneRows = "DELETE FROM outbox WHERE id <= ?1";
// Compared by position, name and number, so this must list exactly the columns of Schema, in the
// same order.
constexpr const char* ExpectedColumns[] = {"id", "service", "time", "name", "parameters"};
constexpr int OpenWaitMilliseconds = 2000;

// Extended SQLite codes carry the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xFF
// gives 11, SQLITE_CORRUPT. Codes for a lock or a full disk do not count as damage.
bool IsDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Describe(sqlite3* db, int code) {
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the text need not outlive the call.
void Bind(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may have no data pointer, which SQLite would bind as NULL, not as ''.
    sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// Copies the text, since SQLite's pointer is good only until the next step or finalize. A NULL
// becomes an empty string.
std::string Column(sqlite3_stmt* statement, int index) {
    const unsigned char* text = sqlite3_column_text(statement, index);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The columns of the outbox table in order, empty when there is no such table. A query that
// fails (a locked or broken file) says why in *problem.
std::vector<std::string> ColumnsOf(sqlite3* db, std::string* problem) {
    std::vector<std::string> columns;
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('outbox') ORDER BY cid", -1,
                                  &statement, nullptr);
    // SQLITE_ROW is turned back into SQLITE_OK to keep the loop going; a failed prepare skips it.
    // SQLITE_DONE is the one good end, also for a missing table, which simply gives no rows.
    while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        columns.push_back(Column(statement, 0));
        code = SQLITE_OK;
    }
    if (code != SQLITE_DONE && problem != nullptr) {
        *problem = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return columns;
}

// Whether the outbox table has our columns; otherwise *problem says what was found.
bool HasOutboxColumns(sqlite3* db, std::string* problem) {
    std::string failure;
    const std::vector<std::string> columns = ColumnsOf(db, &failure);
    if (std::equal(std::begin(ExpectedColumns), std::end(ExpectedColumns), columns.begin(), columns.end())) {
        return true;
    }
    *problem = !failure.empty() ? "cannot read its tables (" + failure + ")"
                                : "no outbox table with the columns id, service, time, name, parameters";
    return false;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The largest of a query's one integer, or 0 when it has none (no such table, no row).
std::int64_t QueryInt(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

// Whether too few row ids are left for a full queue: past the largest id SQLite fails every insert
// ("database or disk is full"), so such a file can never take another event.
bool IdsUsedUp(sqlite3* db) {
    constexpr std::int64_t Last = std::numeric_limits<std::int64_t>::max();
    const std::int64_t used = std::max(QueryInt(db, "SELECT max(id) FROM outbox"),
                                       QueryInt(db, "SELECT seq FROM sqlite_sequence WHERE name = 'outbox'"));
    return used > Last - static_cast<std::int64_t>(Outbox::MaxPending);
}

}  // namespace

Outbox::Outbox() : _wallClock([] { return std::chrono::system_clock::now(); }) {}

Outbox::~Outbox() {
    Flush();
    Close();
}

std::string Outbox::FormatTime(std::chrono::system_clock::time_point time) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    long long fraction = millis % 1000;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives seconds 0
    // and fraction -1, corrected to -1 and 999, which prints as 1969-12-31T23:59:59.999Z.
    if (fraction < 0) {
        fraction += 1000;
        --seconds;
    }
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];  // room for any int the compiler can imagine, so the format never truncates
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
    return text;
}

void Outbox::Close() {
    sqlite3_finalize(_insert);
    _insert = nullptr;
    sqlite3_finalize(_prune);
    _prune = nullptr;
    if (_db != nullptr) {
        sqlite3_close(_db);
        _db = nullptr;
    }
}

bool Outbox::OpenFile(std::string& problem, bool& damaged) {
    damaged = false;
    int code = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code == SQLITE_OK) {
        // At start-up a reader (the sqlite3 shell, zolvane-events) may briefly hold a lock, for
        // instance while it recovers the log of a killed run: wait for it rather than fail.
        sqlite3_busy_timeout(_db, OpenWaitMilliseconds);
        // WAL: a person reading the table with sqlite3 never blocks the game's writes. NORMAL
        // sync loses no committed row when the process is killed; only a power cut could.
#ifdef __EMSCRIPTEN__
        // The browser's in-memory file system takes WAL but never checkpoints it; the rollback
        // journal is copied out to lasting storage with the table.
        code = sqlite3_exec(_db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                            nullptr);
#else
        code = sqlite3_exec(_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                            nullptr);
#endif
    }
    if (code == SQLITE_OK) {
        code = sqlite3_exec(_db, Schema, nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK) {
        // A plain error here comes from the file itself (a schema format SQLite cannot read, say):
        // it would fail every later write too.
        damaged = IsDamage(code) || (code & 0xFF) == SQLITE_ERROR;
        problem = Describe(_db, code);
        Close();
        return false;
    }
    if (!HasOutboxColumns(_db, &problem)) {
        damaged = true;
        Close();
        return false;
    }
    if (IdsUsedUp(_db)) {
        problem = "its row ids are used up";
        damaged = true;
        Close();
        return false;
    }
    code = sqlite3_prepare_v2(_db, InsertRow, -1, &_insert, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_prepare_v2(_db, PruneRows, -1, &_prune, nullptr);
    }
    if (code != SQLITE_OK) {
        problem = Describe(_db, code);
        Close();
        return false;
    }
    // A frame never waits: a batch that meets a lock is written at a later frame.
    sqlite3_busy_timeout(_db, 0);
    return true;
}

bool Outbox::Open(const std::filesystem::path& folder) {
    Flush();
    Close();
    _lastError.clear();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    _file = folder / FileName;
    std::string problem;
    bool damaged = false;
    if (!OpenFile(problem, damaged) && damaged) {
        SetAside(problem);
        OpenFile(problem, damaged);
    }
    if (_db == nullptr) {
        _lastError = "outbox " + _file.string() + ": " + problem + "; events are kept in memory only";
        engine::Log().Error(_lastError);
        return false;
    }
    return Flush();
}

void Outbox::SetAside(const std::string& problem) {
    std::error_code ec;
    std::string stamp = FormatTime(_wallClock());
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    std::filesystem::path aside = _file;
    aside += ".damaged-" + stamp;
    std::filesystem::rename(_file, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path companion = _file;
        companion += suffix;
        std::filesystem::remove(companion, ec);
    }
    engine::Log().Error("outbox " + _file.string() + ": " + problem + "; kept aside as " + aside.string() +
                        ", starting a new one");
}

void Outbox::Append(std::string_view service, std::string_view name, std::string parametersJson) {
    if (_pending.size() >= MaxPending) {
        if (_dropped == 0) {
            engine::Log().Warning("outbox " + _file.string() + ": cannot write, dropping the oldest events");
        }
        ++_dropped;
        _pending.erase(_pending.begin());
    }
    _pending.push_back(OutboxRow{0, std::string(service), FormatTime(_wallClock()), std::string(name),
                                 parametersJson.empty() ? "{}" : std::move(parametersJson)});
}

bool Outbox::Flush() {
    if (_pending.empty()) {
        return true;
    }
    if (_db == nullptr) {
        return false;
    }
    bool ok = Exec(_db, "BEGIN IMMEDIATE");
    for (std::size_t i = 0; ok && i < _pending.size(); ++i) {
        const OutboxRow& row = _pending[i];
        sqlite3_reset(_insert);
        Bind(_insert, 1, row.Service);
        Bind(_insert, 2, row.Time);
        Bind(_insert, 3, row.Name);
        Bind(_insert, 4, row.Parameters);
        ok = sqlite3_step(_insert) == SQLITE_DONE;
    }
    sqlite3_reset(_insert);
    sqlite3_clear_bindings(_insert);
    // In the batch's own transaction, so the file never holds more than MaxRows rows; the pages
    // the old rows free take the new ones, and the file stops growing.
    if (const std::int64_t newest = sqlite3_last_insert_rowid(_db); ok && newest > MaxRows) {
        sqlite3_bind_int64(_prune, 1, newest - MaxRows);
        ok = sqlite3_step(_prune) == SQLITE_DONE;
        sqlite3_reset(_prune);
    }
    if (ok) {
        ok = Exec(_db, "COMMIT");
    }
    if (!ok) {
        const std::string problem = sqlite3_errmsg(_db);
        const int code = sqlite3_errcode(_db);
        Exec(_db, "ROLLBACK");
        const bool usedUp = IdsUsedUp(_db);
        if ((usedUp || IsDamage(code)) && !_reopening) {
            // Damage found only by a write, or a file whose ids are used up: only a new file takes
            // events again, and the old one is kept for a person to read.
            Close();
            SetAside(usedUp ? "its row ids are used up" : problem);
            bool damaged = false;
            std::string reopenProblem;
            if (!OpenFile(reopenProblem, damaged)) {
                _lastError =
                    "outbox " + _file.string() + ": " + reopenProblem + "; events are kept in memory only";
                engine::Log().Error(_lastError);
                return false;
            }
            _reopening = true;
            const bool flushed = Flush();
            _reopening = false;
            return flushed;
        }
        if (_lastError.empty()) {
            _lastError = "outbox " + _file.string() + ": cannot write (" + problem + "); will try again";
            engine::Log().Error(_lastError);
        }
        return false;
    }
    engine::CountStoreCommit();
    _pending.clear();
    _lastError.clear();
    if (_dropped > 0) {
        engine::Log().Warning("outbox " + _file.string() + ": writes again; " + std::to_string(_dropped) +
                              " of the oldest events were dropped while it could not");
        _dropped = 0;
    }
    return true;
}

std::optional<OutboxReader> OutboxReader::Open(const std::filesystem::path& file, std::string* error) {
    const auto fail = [&](const std::string& problem) -> std::optional<OutboxReader> {
        if (error != nullptr) {
            *error = "outbox " + file.string() + ": " + problem;
        }
        return std::nullopt;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return fail("no such file (the game writes it in its data folder once an event was sent)");
    }
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(db, OpenWaitMilliseconds);
    }
    if (code != SQLITE_OK) {
        const std::string problem = Describe(db, code);
        sqlite3_close(db);
        return fail(problem);
    }
    // sqlite3_open_v2 does not read the file's contents, so a file that is no database shows up
    // only at the first query.
    sqlite3_stmt* probe = nullptr;
    const int probed = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    const bool readable = probed == SQLITE_OK && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (!readable) {
        const std::string problem = sqlite3_errmsg(db);
        sqlite3_close(db);
        return fail(problem);
    }
    std::string problem;
    if (!HasOutboxColumns(db, &problem)) {
        sqlite3_close(db);
        return fail(problem);
    }
    // The reader takes ownership of db; the failure returns above close it themselves.
    return OutboxReader(db);
}

OutboxReader::OutboxReader(OutboxReader&& other) noexcept : _db(std::exchange(other._db, nullptr)) {}

OutboxReader& OutboxReader::operator=(OutboxReader&& other) noexcept {
    if (this != &other) {
        sqlite3_close(_db);
        _db = std::exchange(other._db, nullptr);
    }
    return *this;
}

OutboxReader::~OutboxReader() {
    sqlite3_close(_db);
}

std::vector<OutboxRow> OutboxReader::Last(int count, std::string_view service) const {
    std::vector<OutboxRow> rows;
    sqlite3_stmt* statement = nullptr;
    // Takes the newest rows, which are reversed afterwards: with ids 1 to 5 and count 2 the query
    // gives 5, 4 and the result is 4, 5.
    const char* sql =
        "SELECT id, service, time, name, parameters FROM outbox"
        " WHERE (?1 = '' OR service = ?1) ORDER BY id DESC LIMIT ?2";
    if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        return rows;
    }
    Bind(statement, 1, service);
    // SQLite reads a negative LIMIT as no limit; the clamp makes a negative count return nothing.
    sqlite3_bind_int(statement, 2, std::max(count, 0));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back(OutboxRow{sqlite3_column_int64(statement, 0), Column(statement, 1),
                                 Column(statement, 2), Column(statement, 3), Column(statement, 4)});
    }
    sqlite3_finalize(statement);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<FunnelRow> OutboxReader::Funnel(int* skipped) const {
    // Numeric levels first, in numeric order; any other text after them, in text order.
    struct LevelOrder {
        static std::optional<long long> Number(const std::string& s) {
            // At most 18 digits: 999999999999999999 fits a long long, so stoll cannot overflow.
            if (s.empty() || s.size() > 18 ||
                !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                return std::nullopt;
            }
            return std::stoll(s);
        }
        bool operator()(const std::string& a, const std::string& b) const {
            const auto na = Number(a);
            const auto nb = Number(b);
            if (na && nb) {
                // Equal numbers fall back to text order, so "07" and "7" stay separate levels,
                // "07" first. Without this the map would merge them.
                return *na != *nb ? *na < *nb : a < b;
            }
            if (na.has_value() != nb.has_value()) {
                return na.has_value();
            }
            return a < b;
        }
    };
    std::map<std::string, FunnelRow, LevelOrder> byLevel;
    int bad = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT parameters FROM outbox WHERE service = ?1 ORDER BY id", -1,
                           &statement, nullptr) == SQLITE_OK) {
        Bind(statement, 1, services::GameAnalytics);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const nlohmann::json parameters = nlohmann::json::parse(Column(statement, 0), nullptr, false);
            if (parameters.is_discarded() || !parameters.is_object()) {
                ++bad;
                continue;
            }
            const auto status = parameters.find("status");
            const auto level = parameters.find("progression01");
            if (status == parameters.end() || level == parameters.end() || !status->is_string() ||
                !level->is_string()) {
                continue;  // a design event
            }
            // A status other than the three below still creates the level's row, but raises no
            // count.
            FunnelRow& row = byLevel[level->get<std::string>()];
            row.Level = level->get<std::string>();
            const std::string& s = status->get_ref<const std::string&>();
            if (s == "Start") {
                ++row.Starts;
            } else if (s == "Complete") {
                ++row.Passes;
            } else if (s == "Fail") {
                ++row.Fails;
            }
        }
    }
    sqlite3_finalize(statement);
    if (skipped != nullptr) {
        *skipped = bad;
    }
    std::vector<FunnelRow> rows;
    for (auto& [level, row] : byLevel) {
        rows.push_back(row);
    }
    return rows;
}

}  // namespace sdk::analytics
