/*
 * Makes a preference store file from the input, opens it, checks what is read, writes two keys,
 * saves, and opens it again in a fresh object to see that old and new values survived. The file is
 * either raw input bytes or a SQLite table built row by row. For a table that the game could have
 * written, MakeStore also returns the expected values, which must read back exactly; in the other
 * cases only the general promises are checked.
 */
#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Target = "preference store";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

// Reads the input front to back; past the end every read gives zeros.
class Bytes {
public:
    explicit Bytes(std::string_view data) : _data(data) {}
    bool Done() const { return _data.empty(); }
    std::uint8_t Byte() {
        if (_data.empty()) {
            return 0;
        }
        const auto b = static_cast<std::uint8_t>(_data.front());
        _data.remove_prefix(1);
        return b;
    }
    std::string_view Take(std::size_t count) {
        // substr cuts the count to what is left, so the piece may be shorter than asked, and
        // remove_prefix goes by its real size.
        const std::string_view piece = _data.substr(0, count);
        _data.remove_prefix(piece.size());
        return piece;
    }
    template <class T>
    T Raw() {
        // The value starts as zero, so bytes the input no longer has stay zero when only part of T
        // can be copied.
        T value{};
        const std::string_view piece = Take(sizeof(T));
        std::memcpy(&value, piece.data(), piece.size());
        return value;
    }
    std::string_view Rest() const { return _data; }

private:
    std::string_view _data;
};

using Value = std::variant<int, float, std::string>;

const fs::path& Folder() {
    return fuzz::ScratchFolder("prefs");
}

void ClearFolder() {
    fuzz::ClearScratchFolder("prefs");
}

bool Exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Builds a store from the input: its schema variant, then rows of any key, type code and value.
// Returns the values a reader must find when every row is one this game could have written.
std::optional<std::map<std::string, Value>> MakeStore(Bytes& in, const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    const std::uint8_t flags = in.Byte();
    // The version byte is read only when its flag is set. It may still be 1, which keeps the store
    // sound.
    const int version = (flags & 1) != 0 ? in.Byte() : 1;
    const bool rowid = (flags & 2) != 0;
    const bool looseKey = (flags & 4) != 0;
    const bool wal = (flags & 8) != 0;
    // Once false, sound stays false, even if a later row replaces the one that cleared it. This
    // errs towards fewer checks, never towards a wrong expectation.
    bool sound = version == 1;
    // How the file was written does not matter to the reader, so it is written the quick way.
    Exec(db, "PRAGMA synchronous = OFF");
    Exec(db, wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = MEMORY");
    Exec(db, "BEGIN");
    // WITHOUT ROWID needs a primary key, so it is left off when the key column is loose. Flags 0
    // give the strict key without a rowid, flags 2 the same key with one.
    Exec(db, std::string("CREATE TABLE prefs(key ") + (looseKey ? "" : "TEXT PRIMARY KEY NOT NULL") +
                 ", type INTEGER NOT NULL, value)" + (rowid || looseKey ? "" : " WITHOUT ROWID"));
    Exec(db, "PRAGMA user_version = " + std::to_string(version));
    if ((flags & 16) != 0) {
        Exec(db, "CREATE TABLE other(x)");
    }
    std::map<std::string, Value> expected;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1, &insert,
                       nullptr);
    while (!in.Done() && insert != nullptr) {
        const std::uint8_t keyKind = in.Byte();
        // The low five bits are the length, 0 to 31. With keyKind 0x25 five bytes are taken as
        // text, but bit 0x20 then binds an integer key read after the type and value kind.
        const std::string key(in.Take(keyKind & 0x1F));
        const std::uint8_t typeByte = in.Byte();
        // Bytes below 250 give one of the codes 0, 1 and 2, such as 7 giving 1. The six others
        // read a full 64-bit code, to try types out of range.
        const std::int64_t type = typeByte < 250 ? typeByte % 3 : in.Raw<std::int64_t>();
        const std::uint8_t valueKind = in.Byte();
        if ((keyKind & 0x20) != 0) {
            sqlite3_bind_int64(insert, 1, in.Raw<std::int64_t>());
            sound = false;
        } else {
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(insert, 2, type);
        std::optional<Value> value;
        // The remainder picks the storage class and the high bit the wide form. 5 gives a 32-bit
        // integer, 130 a 64-bit one, 131 a double. The optional value is set only when class, type
        // code and range agree; a stored row without it makes the store unsound.
        switch (valueKind % 5) {
            case 0: {
                const std::int64_t v =
                    (valueKind & 0x80) != 0 ? in.Raw<std::int64_t>() : in.Raw<std::int32_t>();
                sqlite3_bind_int64(insert, 3, v);
                if (type == 0 && v >= INT_MIN && v <= INT_MAX) {
                    value = static_cast<int>(v);
                }
                break;
            }
            case 1: {
                const double v = (valueKind & 0x80) != 0 ? in.Raw<double>() : in.Raw<float>();
                sqlite3_bind_double(insert, 3, v);
                // The bound is below the largest float, about 3.4e38, so the cast stays in range,
                // and it keeps infinities out. SQLite stores a NaN as NULL, so that could not read
                // back.
                if (type == 1 && !std::isnan(v) && std::fabs(v) <= 3.0e38) {
                    value = static_cast<float>(v);
                }
                break;
            }
            case 2: {
                const std::string text(in.Take(in.Byte() & 0x3F));
                sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                if (type == 2) {
                    value = text;
                }
                break;
            }
            case 3: {
                const std::string_view blob = in.Take(in.Byte() & 0x3F);
                sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                sqlite3_bind_null(insert, 3);
                break;
        }
        // A row that SQLite refuses changes neither the table nor the expectation, so nothing is
        // recorded for it.
        if (sqlite3_step(insert) == SQLITE_DONE) {
            // A later row of the same key replaces the earlier one.
            expected.erase(key);
            if (value) {
                // emplace leaves an existing entry alone, so the new value gets in only because
                // the old one was erased first.
                expected.emplace(key, *value);
            } else {
                sound = false;
            }
        }
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    // Without a primary key INSERT OR REPLACE has nothing to replace, and the same key may be
    // stored twice, which the map cannot show.
    if (!sound || looseKey || (flags & 16) != 0) {
        return std::nullopt;
    }
    return expected;
}

// The type held by like picks the getter. HasKey is asked first so that a missing key is not
// mistaken for a default, and the unusual defaults make a getter that falls back stand out.
std::optional<Value> Read(const engine::Preferences& prefs, const std::string& key, const Value& like) {
    if (!prefs.HasKey(key)) {
        return std::nullopt;
    }
    if (std::holds_alternative<int>(like)) {
        return prefs.GetInt(key, INT_MIN + 7);
    }
    if (std::holds_alternative<float>(like)) {
        return prefs.GetFloat(key, -1.25f);
    }
    return prefs.GetString(key, "\x01 default");
}

// A key read as every type, with defaults no store holds; a float by its bits, so NaN compares.
using Snapshot = std::tuple<int, std::uint32_t, std::string>;

Snapshot Snap(const engine::Preferences& prefs, const std::string& key) {
    return {prefs.GetInt(key, INT_MIN + 3), std::bit_cast<std::uint32_t>(prefs.GetFloat(key, -3.5f)),
            prefs.GetString(key, "\x02 default")};
}

void ReadEverything(const engine::Preferences& prefs) {
    // The values are thrown away: the point is to run each getter on each key, whatever type was
    // stored under it.
    for (const std::string& key : prefs.Keys()) {
        Require(prefs.HasKey(key), "every listed key is there");
        (void)prefs.GetInt(key);
        (void)prefs.GetFloat(key);
        (void)prefs.GetString(key);
    }
}

}  // namespace

int FuzzPrefsStore(const std::uint8_t* data, size_t size) {
    engine::Logger logger;
    logger.SetEcho(false);
    engine::SetCurrentLogger(&logger);
    ClearFolder();
    const fs::path file = Folder() / engine::Preferences::FileName;

    Bytes in(std::string_view(reinterpret_cast<const char*>(data), size));
    std::optional<std::map<std::string, Value>> expected;
    // One first byte in four takes this branch, such as 0 or 4, while 5 builds a table. Empty
    // input reads as 0 and leaves an empty file. The temporary stream closes at the end of its
    // statement, so the file is complete before it is opened.
    if ((in.Byte() & 3) == 0) {
        // Any bytes at all as the file.
        std::ofstream(file, std::ios::binary) << in.Rest();
    } else {
        expected = MakeStore(in, file);
    }

    std::map<std::string, Snapshot> kept;
    {
        // The block ends the first store's life before the second one opens the same file.
        engine::Preferences prefs;
        const engine::PrefsOpenResult result = prefs.Open(Folder());
        Require(result.Status != engine::PrefsOpenStatus::InMemory,
                "a file of ours always opens, but this one: " + result.Message);
        Require(prefs.IsPersistent(), "the store in use is a file");
        // Comparing the two truth values makes this hold both ways: a recovered store names its
        // copy, and any other status names none.
        Require((result.Status == engine::PrefsOpenStatus::Recovered) == !result.DamagedCopy.empty(),
                "a damaged store, and only that, is kept aside");
        Require(result.Status != engine::PrefsOpenStatus::Recovered || !result.Message.empty(),
                "a damaged store is reported");
        if (expected) {
            // A table without rows may be reported as Created; one with rows must be Opened.
            Require(result.Status == engine::PrefsOpenStatus::Opened ||
                        (expected->empty() && result.Status == engine::PrefsOpenStatus::Created),
                    "a store this game could have written opens as it is");
            Require(prefs.Keys().size() == expected->size(), "every stored key is read");
            for (const auto& [key, value] : *expected) {
                const std::optional<Value> read = Read(prefs, key, value);
                Require(read.has_value() && *read == value, "every stored value reads back as written");
            }
        }
        ReadEverything(prefs);
        for (const std::string& key : prefs.Keys()) {
            if (prefs.HasKey(key)) {
                // Snapshots are taken before the writes below, so they hold what came from the
                // input, or what was left of it after recovery.
                kept.emplace(key, Snap(prefs, key));
            }
        }
        prefs.SetInt("FuzzWritten", 12345);
        // The explicit length keeps the NUL and the "b"; built from the literal alone, the string
        // would end after "a".
        prefs.SetString("FuzzText", std::string("a\0b", 3));
        Require(prefs.Save(), "a store that opened takes writes");
    }

    engine::Preferences again;
    const engine::PrefsOpenResult reopened = again.Open(Folder());
    // This holds for damaged input too, since by now the first store has saved a file of its own.
    Require(reopened.Status == engine::PrefsOpenStatus::Opened, "a store written by the game opens again");
    Require(again.GetInt("FuzzWritten") == 12345 && again.GetString("FuzzText") == std::string("a\0b", 3),
            "written values survive a reopen");
    for (const auto& [key, value] : kept) {
        // The input may have held these two names itself. Their old snapshots no longer apply
        // after the writes, so they are passed over.
        if (key != "FuzzWritten" && key != "FuzzText") {
            Require(again.HasKey(key) && Snap(again, key) == value, "kept values survive a reopen");
        }
    }
    ReadEverything(again);
    // The logger is local to this call, so it must not stay the current one after the return.
    engine::SetCurrentLogger(nullptr);
    return 0;
}
