// zolvane-store-check FOLDER: checks the player's store in FOLDER as a restart after a crash would
// find it. The store and its journals are copied aside first, so that opening them (which replays
// the journal) leaves the evidence untouched. Prints "store: ok, LevelKey N" (N is -1 when no level
// is stored, "store: none" when there is no store) and exits 0; otherwise names the file and the
// problem and exits 1.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* StoreName = "prefs.sqlite";
constexpr int SchemaVersion = 1;

bool Fail(const fs::path& file, const std::string& problem) {
    std::cerr << "zolvane-store-check: " << file.string() << ": " << problem << '\n';
    return false;
}

// The first column of the first row of `sql` as text; false with `problem` on an error.
bool QueryText(sqlite3* db, const char* sql, std::string& text, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(statement, 0);
            text = value ? reinterpret_cast<const char*>(value) : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            text.clear();
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        problem = std::string(sql) + ": " + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_OK;
}

bool Check(const fs::path& copy, const fs::path& original, long long& level) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return Fail(original, "does not open: " + message);
    }
    std::string text;
    std::string problem;
    bool ok = QueryText(db, "PRAGMA integrity_check", text, problem);
    if (ok && text != "ok") {
        problem = "integrity check: " + text;
        ok = false;
    }
    if (ok && (ok = QueryText(db, "PRAGMA user_version", text, problem)) &&
        text != std::to_string(SchemaVersion)) {
        problem = "schema version " + text + ", expected " + std::to_string(SchemaVersion);
        ok = false;
    }
    if (ok) {
        ok = QueryText(db, "SELECT value FROM prefs WHERE key = 'LevelKey'", text, problem);
    }
    sqlite3_close(db);
    if (!ok) {
        return Fail(original, problem);
    }
    level = -1;
    if (!text.empty()) {
        std::size_t used = 0;
        try {
            level = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text.size()) {
            return Fail(original, "LevelKey is not a whole number: \"" + text + "\"");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zolvane-store-check FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path store = folder / StoreName;
    std::error_code ec;
    if (!fs::exists(store, ec)) {
        if (ec) {
            Fail(store, ec.message());
            return 1;
        }
        std::cout << "store: none\n";
        return 0;
    }
    char scratchTemplate[] = "/tmp/zolvane-store-check-XXXXXX";
    if (!mkdtemp(scratchTemplate)) {
        Fail(scratchTemplate, "cannot make a scratch folder");
        return 1;
    }
    const fs::path scratch = scratchTemplate;
    bool ok = true;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const fs::path from = folder / (std::string(StoreName) + suffix);
        if (fs::exists(from, ec) && !fs::copy_file(from, scratch / from.filename(), ec)) {
            ok = Fail(from, "cannot be copied: " + ec.message());
        }
    }
    long long level = -1;
    if (ok) {
        ok = Check(scratch / StoreName, store, level);
    }
    fs::remove_all(scratch, ec);
    if (!ok) {
        return 1;
    }
    std::cout << "store: ok, LevelKey " << level << '\n';
    return 0;
}
