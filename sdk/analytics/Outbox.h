#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sdk::analytics {

// The names the services write under.
namespace services {
inline constexpr std::string_view Analytics = "analytics";
inline constexpr std::string_view Social = "social";
inline constexpr std::string_view GameAnalytics = "game_analytics";
}  // namespace services

struct OutboxRow {
    std::int64_t Id = 0;
    std::string Service;
    std::string Time;  // UTC, "2026-12-24T16:31:41.123Z"
    std::string Name;
    std::string Parameters;  // a JSON object
};

// The events that reached one of the services (the newest MaxRows), in a SQLite table a person can read:
//
//     sqlite3 ~/.local/share/Zolvane/Zolvane/outbox.sqlite
//         "SELECT time, service, name, parameters FROM outbox ORDER BY id DESC LIMIT 20"
//
// Appends are queued; Flush writes the queue in one transaction (the services' host calls it at
// the end of each frame), so a killed process keeps every flushed row and no half of a batch.
// Names and parameters are outside input and are only ever bound to prepared statements.
class Outbox {
public:
    static constexpr std::string_view FileName = "outbox.sqlite";
    // Rows kept while the file cannot be written; beyond this the oldest go.
    static constexpr std::size_t MaxPending = 10000;
    // Rows the file keeps, the newest: each write drops those older. Nothing delivers the rows
    // anywhere, so without a bound the file would grow by about a kilobyte a level for as long as
    // the game is played, on a phone's disk and, in the browser, in the copy after every frame that
    // writes. About a thousand levels' events, as much as the log keeps.
    static constexpr std::int64_t MaxRows = 10000;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    Outbox();
    // Flushes what is pending.
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Opens, or creates, FileName in `folder`. A file that is not a usable outbox is renamed to
    // "outbox.sqlite.damaged-<UTC time>" and replaced. On failure the error names the file and
    // the problem, and rows stay queued in memory.
    bool Open(const std::filesystem::path& folder);
    bool IsOpen() const { return _db != nullptr; }
    const std::filesystem::path& File() const { return _file; }
    const std::string& LastError() const { return _lastError; }
    void SetWallClock(WallClock clock) { _wallClock = std::move(clock); }

    void Append(std::string_view service, std::string_view name, std::string parametersJson);
    // Writes the queue in one transaction; a failure keeps it for the next try. A file the write
    // finds damaged, or whose row ids are used up, is set aside as Open does and the queue goes to
    // a new one.
    bool Flush();
    std::size_t PendingCount() const { return _pending.size(); }
    std::size_t DroppedCount() const { return _dropped; }

    // "2026-12-24T16:31:41.123Z".
    static std::string FormatTime(std::chrono::system_clock::time_point time);

private:
    bool OpenFile(std::string& problem, bool& damaged);
    // Renames the file (and drops its WAL companions) aside as "<file>.damaged-<time>".
    void SetAside(const std::string& problem);
    void Close();

    WallClock _wallClock;
    std::filesystem::path _file;
    std::string _lastError;
    std::vector<OutboxRow> _pending;
    // Events dropped from the full queue since the last write that succeeded.
    std::size_t _dropped = 0;
    bool _reopening = false;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
    sqlite3_stmt* _prune = nullptr;
};

// Per level, how often it was started, passed and failed.
struct FunnelRow {
    std::string Level;
    int Starts = 0;
    int Passes = 0;
    int Fails = 0;
};

// The read side, for the events tool and tests: opens an outbox read-only.
class OutboxReader {
public:
    // Nothing, and *error naming the file and the problem, when it cannot be read as an outbox.
    static std::optional<OutboxReader> Open(const std::filesystem::path& file, std::string* error);
    OutboxReader(OutboxReader&& other) noexcept;
    OutboxReader& operator=(OutboxReader&& other) noexcept;
    ~OutboxReader();

    // The last `count` rows, oldest first; only those of `service` when it is not empty.
    std::vector<OutboxRow> Last(int count, std::string_view service = {}) const;
    // From the game-analytics progression events (status Start, Complete, Fail), ordered by level
    // (numerically when the level is a number). Rows whose parameters are not JSON are counted in
    // *skipped and left out.
    std::vector<FunnelRow> Funnel(int* skipped = nullptr) const;

private:
    explicit OutboxReader(sqlite3* db) : _db(db) {}
    sqlite3* _db = nullptr;
};

}  // namespace sdk::analytics
