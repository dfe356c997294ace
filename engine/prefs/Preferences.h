#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PrefsOpenStatus {
    // The existing store was read.
    Opened,
    // There was no store; an empty one was made.
    Created,
    // The store was damaged: it was kept aside and an empty one was made.
    Recovered,
    // No usable file: values live for this run only (any that could be read were loaded).
    InMemory,
};

struct PrefsOpenResult {
    PrefsOpenStatus Status = PrefsOpenStatus::InMemory;
    // The store file in use; empty in memory.
    std::filesystem::path File;
    // Where a damaged store was kept, when one was.
    std::filesystem::path DamagedCopy;
    // What went wrong, fit for the log and for telling the player; empty when all is well.
    std::string Message;
    // Rows whose value this code could not have written (an integer beyond 32 bits, a value of
    // another type): one line each. Each such key alone was dropped and reads as its default.
    std::vector<std::string> DroppedValues;
};

// a + b, held at the int limits instead of overflowing: for stored counters.
int SaturatingAdd(int a, int b);

// The typed key-value store that holds everything the game persists. Reads come from a cache
// filled at open, so they never touch the disk. Writes update the cache at once and queue a
// pending batch that CommitFrame() writes in one transaction, so a killed process leaves either
// the old or the new values of a frame. Keys and values are always bound as SQL parameters.
class Preferences {
public:
    static constexpr std::string_view FileName = "prefs.sqlite";

    // An empty in-memory store until Open() is called.
    Preferences();
    // Commits pending writes.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Commits and closes any store already open, then opens FileName in `folder` (created when
    // missing) and loads every key. Never fails outright: a damaged store is renamed to
    // "prefs.sqlite.damaged-<UTC time>" and replaced by an empty one, an unusable folder gives
    // an in-memory store; the result and an error in the log say which.
    PrefsOpenResult Open(const std::filesystem::path& folder);
    const PrefsOpenResult& OpenResult() const { return _openResult; }
    // Whether writes reach a file.
    bool IsPersistent() const { return _db != nullptr; }

    // A key holds one type; reading it as another type gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // An int that must lie in [min, max]. A stored value outside, or one of another type, is reported in the
    // log and replaced by defaultValue, in the store too; the other keys are untouched.
    int GetIntInRange(std::string_view key, int defaultValue, int min, int max);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Every key, sorted.
    std::vector<std::string> Keys() const;

    // Called by the frame loop at the end of every frame: writes this frame's batch in one
    // transaction. A failed write keeps the batch for the next try. Returns whether nothing is
    // left pending (false in memory while writes are pending, and after a failure).
    bool CommitFrame();
    // Commits now; the same as CommitFrame().
    bool Save();
    bool HasPendingWrites() const { return _pendingDeleteAll || !_pending.empty(); }

private:
    using Value = std::variant<int, float, std::string>;
    using ValueMap = std::map<std::string, Value, std::less<>>;

    // Reads every row. A row without a text key makes the store damaged; a row whose value is
    // unusable is left out and listed in `dropped` as (key, problem).
    using DroppedRows = std::vector<std::pair<std::string, std::string>>;
    static int ReadRows(sqlite3* db, ValueMap& values, std::string& problem, DroppedRows& dropped);
    // Reads the rows of a store that cannot be written, without creating any file beside it.
    static bool ReadWithoutWriting(const std::filesystem::path& file, ValueMap& values);

    bool OpenFile(const std::filesystem::path& file, std::string& problem, bool& damaged);
    void CloseFile();
    const Value* Find(std::string_view key) const;
    void Set(std::string_view key, Value value);

    ValueMap _values;
    // nullopt marks a deleted key.
    std::map<std::string, std::optional<Value>, std::less<>> _pending;
    bool _pendingDeleteAll = false;
    bool _commitFailing = false;
    PrefsOpenResult _openResult;
    // Keys whose rows were dropped at open; deleted from the file at the next commit.
    std::vector<std::string> _droppedKeys;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
};

}  // namespace engine
