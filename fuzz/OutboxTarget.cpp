/*
 * Makes an outbox file from the input and puts it through three users in turn: the reader, the
 * events tool and the game's own writer. The folder is emptied first, so no file from an earlier
 * input is seen. The writer comes last because it may change the file or set it aside. A quiet
 * logger is current for the whole run and is unset before it goes out of scope.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/Logger.h"
#include "fuzz/FuzzTargets.h"
#include "sdk/analytics/Outbox.h"
#include "tools/events/EventsTool.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Target = "outbox";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

const fs::path& Folder() {
    return fuzz::ScratchFolder(Target);
}

void Exec(sqlite3* db, const std::string& sql) {
    // The result is dropped on purpose of the input: a statement that fails merely leaves a
    // different file for the reader to meet.
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// With the first byte odd the rest is the file itself. Otherwise the first byte chooses the table,
// and every NUL-separated piece after the second byte is a row: a service byte, then the name and
// the parameters split at the first 0x01, and with the service byte's high bit an explicit id from
// its first eight bytes.
void MakeOutbox(std::string_view text, const fs::path& file) {
    // Empty text counts as flags 0, which is even, so the raw branch has at least one byte and
    // size() - 1 cannot wrap.
    const std::uint8_t flags = text.empty() ? 0 : static_cast<std::uint8_t>(text.front());
    if ((flags & 1) != 0) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data() + 1, static_cast<std::streamsize>(text.size() - 1));
        return;
    }
    std::vector<std::string_view> pieces =
        fuzz::SplitAtNul(text.substr(std::min<std::size_t>(text.size(), 1)));
    // Piece 0 is what lies between the flags byte and the first NUL and makes no row, so 64 pieces
    // give at most 63 rows.
    if (pieces.size() > 64) {
        pieces.resize(64);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed.
        // Closing null does nothing.
        sqlite3_close(db);
        return;
    }
    Exec(db, "PRAGMA journal_mode = MEMORY");
    Exec(db, "BEGIN");
    // Each flag bit takes the schema one step away from the full one. Flags 6, for example, drop
    // AUTOINCREMENT and leave parameters as a bare column without type, NOT NULL or default.
    Exec(db, std::string("CREATE TABLE outbox (id INTEGER PRIMARY KEY") +
                 ((flags & 2) != 0 ? "" : " AUTOINCREMENT") +
                 ", service TEXT NOT NULL, time TEXT NOT NULL, name TEXT NOT NULL, parameters " +
                 ((flags & 4) != 0 ? "" : "TEXT NOT NULL DEFAULT '{}'") +
                 ((flags & 8) != 0 ? ", extra" : "") + ")");
    if ((flags & 16) != 0) {
        // Each insert now empties the table again, the new row included, so the readers find the
        // right columns but no rows.
        Exec(db, "CREATE TRIGGER t AFTER INSERT ON outbox BEGIN DELETE FROM outbox; END");
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT OR REPLACE INTO outbox (id, service, time, name, parameters) VALUES (?1, ?2, ?3, ?4, ?5)",
        -1, &insert, nullptr);
    static constexpr const char* Services[] = {"analytics", "social", "game_analytics"};
    for (std::size_t i = 1; i < pieces.size() && insert != nullptr; ++i) {
        std::string_view row = pieces[i];
        // An empty piece still makes a row: kind 0, service "analytics", and empty name and
        // parameters.
        const std::uint8_t kind = row.empty() ? 0 : static_cast<std::uint8_t>(row.front());
        row.remove_prefix(row.empty() ? 0 : 1);
        if ((kind & 0x80) != 0) {
            std::int64_t id = 0;
            // A piece shorter than eight bytes leaves the other bytes of id zero. An id that comes
            // up twice replaces the earlier row, by INSERT OR REPLACE.
            std::memcpy(&id, row.data(), std::min(row.size(), sizeof id));
            row.remove_prefix(std::min(row.size(), sizeof id));
            sqlite3_bind_int64(insert, 1, id);
        } else {
            sqlite3_bind_null(insert, 1);
        }
        // Kind 0x82 gives "game_analytics" with an explicit id. A low pair of 3 lies past the
        // table and gives "other".
        const std::string service = (kind & 3) < 3 ? Services[kind & 3] : "other";
        sqlite3_bind_text(insert, 2, service.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, "2026-12-24T16:31:41.000Z", -1, SQLITE_STATIC);
        // Without a separator find returns npos, which min turns into the row's size: the name
        // takes everything and the parameters are empty. "ab", 0x01, "{}" splits at 2. The min on
        // the next substr keeps its start within the row.
        const std::size_t split = std::min(row.find('\x01'), row.size());
        const std::string name(row.substr(0, split));
        const std::string parameters(row.substr(std::min(split + 1, row.size())));
        sqlite3_bind_text(insert, 4, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if ((kind & 0x40) != 0) {
            sqlite3_bind_blob(insert, 5, parameters.data(), static_cast<int>(parameters.size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_text(insert, 5, parameters.data(), static_cast<int>(parameters.size()),
                              SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

bool HasRawControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without the cast.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\n') || u == 0x7F;
    });
}

void ClearFolder() {
    fuzz::ClearScratchFolder(Target);
}

}  // namespace

int FuzzOutbox(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Logger quiet;
    quiet.SetEcho(false);
    engine::SetCurrentLogger(&quiet);
    ClearFolder();
    const fs::path file = Folder() / sdk::analytics::Outbox::FileName;
    MakeOutbox(text, file);

    std::string error;
    if (auto reader = sdk::analytics::OutboxReader::Open(file, &error)) {
        const std::vector<sdk::analytics::OutboxRow> rows = reader->Last(1000);
        Require(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.Id < b.Id; }),
                "the last rows come oldest first");
        // The sum is an upper bound only: a row that Funnel neither counts nor reports as skipped
        // is allowed.
        int skipped = 0;
        long long counted = 0;
        for (const sdk::analytics::FunnelRow& row : reader->Funnel(&skipped)) {
            Require(row.Starts >= 0 && row.Passes >= 0 && row.Fails >= 0, "counts are not negative");
            counted += row.Starts + row.Passes + row.Fails;
        }
        Require(counted + skipped <= static_cast<long long>(rows.size()), "each row counts once at most");
    } else {
        Require(error.starts_with("outbox " + file.string() + ": "), "a refused outbox is named");
    }

    // What the events tool prints of it never holds a control character but its line ends.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--file", file.string(), "last", "-n", "1000"},
          std::vector<std::string>{"--file", file.string(), "funnel"}}) {
        std::ostringstream out;
        std::ostringstream err;
        // Both callbacks return nothing, so the tool has only the file named by --file to work
        // with.
        const int code = tools::events::RunEventsTool(
            args, out, err, [] { return std::optional<fs::path>(); },
            [](const std::string&) { return std::optional<std::string>(); });
        Require(code == 0 || code == 1, "the tool reads the file or says why not");
        Require(!HasRawControl(out.str()) && !HasRawControl(err.str()),
                "the tool prints no control character");
    }

    // The game then writes to the same folder: a file it cannot use is set aside, and an event
    // is stored whatever the file held.
    {
        // The inner block destroys the outbox while the quiet logger is still current.
        sdk::analytics::Outbox outbox;
        outbox.Open(Folder());
        outbox.Append("analytics", "fuzz", "{}");
        Require(outbox.Flush(), "an event is written whatever the file held");
    }
    engine::SetCurrentLogger(nullptr);
    return 0;
}
