/*
 * Reads an analytics outbox and prints either its latest events or a table of starts, passes and
 * fails per level. RunEventsTool parses the arguments, settles on a path, rules out anything that
 * is not a regular file, opens the reader and hands the rows to the printer of the chosen command.
 * Rows pass through Printable before they are measured and printed, so the column widths fit the
 * escaped text. Tables and help go to one stream and problems to the other.
 */
#include "tools/events/EventsTool.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>

#include <CLI/CLI.hpp>

#include "engine/log/Logger.h"
#include "sdk/analytics/Outbox.h"

namespace tools::events {
namespace {

using sdk::analytics::FunnelRow;
using sdk::analytics::Outbox;
using sdk::analytics::OutboxReader;
using sdk::analytics::OutboxRow;

// The outbox holds outside text (event names and parameters came from the game's callers, and
// anyone can write the file): nothing in it may reach the terminal as a control character.
std::vector<OutboxRow> Printable(std::vector<OutboxRow> rows) {
    for (OutboxRow& row : rows) {
        for (std::string* text : {&row.Service, &row.Time, &row.Name, &row.Parameters}) {
            *text = engine::EscapeControl(*text);
        }
    }
    return rows;
}

// Level is the only text in a funnel row that gets printed; the other columns are counts.
std::vector<FunnelRow> Printable(std::vector<FunnelRow> rows) {
    for (FunnelRow& row : rows) {
        row.Level = engine::EscapeControl(row.Level);
    }
    return rows;
}

// Makes two passes, since a column's width is known only after all rows are measured. Expects rows
// already escaped: an escape byte grows to the four characters \x1b, which would break widths
// taken earlier. The starting widths are the lengths of the headings "id", "service" and "name",
// so an empty list still gives an aligned header.
void PrintRows(const std::vector<OutboxRow>& rows, std::ostream& out) {
    std::size_t idWidth = 2;
    std::size_t serviceWidth = 7;
    std::size_t nameWidth = 4;
    for (const OutboxRow& row : rows) {
        idWidth = std::max(idWidth, std::to_string(row.Id).size());
        serviceWidth = std::max(serviceWidth, row.Service.size());
        nameWidth = std::max(nameWidth, row.Name.size());
    }
    // The length of a time such as 2026-12-24T16:31:41.000Z.
    constexpr std::size_t TimeWidth = 24;
    out << std::left << std::setw(static_cast<int>(idWidth)) << "id"
        << "  " << std::setw(TimeWidth) << "time"
        << "  " << std::setw(static_cast<int>(serviceWidth)) << "service"
        << "  " << std::setw(static_cast<int>(nameWidth)) << "name"
        << "  parameters\n";
    for (const OutboxRow& row : rows) {
        // setw holds for the next value only, so it is repeated for each column, while std::left
        // stays in force.
        out << std::left << std::setw(static_cast<int>(idWidth)) << row.Id << "  " << std::setw(TimeWidth)
            << row.Time << "  " << std::setw(static_cast<int>(serviceWidth)) << row.Service << "  "
            << std::setw(static_cast<int>(nameWidth)) << row.Name << "  " << row.Parameters << '\n';
    }
}

void PrintFunnel(const std::vector<FunnelRow>& rows, std::ostream& out) {
    std::size_t levelWidth = 5;
    for (const FunnelRow& row : rows) {
        levelWidth = std::max(levelWidth, row.Level.size());
    }
    // Alignment stays set on the stream, so each line switches to left for the level and back to
    // right for the counts.
    out << std::left << std::setw(static_cast<int>(levelWidth)) << "level" << std::right << "  "
        << std::setw(6) << "starts"
        << "  " << std::setw(6) << "passes"
        << "  " << std::setw(6) << "fails" << '\n';
    for (const FunnelRow& row : rows) {
        out << std::left << std::setw(static_cast<int>(levelWidth)) << row.Level << std::right << "  "
            << std::setw(6) << row.Starts << "  " << std::setw(6) << row.Passes << "  " << std::setw(6)
            << row.Fails << '\n';
    }
}

}  // namespace

int RunEventsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const DataFolderLookup& platformFolder, const EnvironmentLookup& environment) {
    CLI::App app{"Prints what the game's analytics stand-ins sent, from the outbox in its data folder."};
    app.name("zolvane-events");
    // Exactly one command must be given; none at all is a parse error and ends in exit code 2.
    app.require_subcommand(1);
    std::string file;
    std::string dataDir;
    app.add_option("--file", file, "the outbox file to read (default: outbox.sqlite in the data folder)");
    app.add_option("--data-dir", dataDir, "the game's data folder (as the game's --data-dir)");

    int count = 20;
    std::string service;
    CLI::App* last = app.add_subcommand("last", "the last events, oldest first");
    last->add_option("-n,--count", count, "how many events")->check(CLI::Range(1, 1000000));
    last->add_option("--service", service, "only this service: analytics, social or game_analytics");
    CLI::App* funnel = app.add_subcommand("funnel", "level starts, passes and fails per level");

    // CLI11 takes a vector of arguments in reverse order and consumes it from the back, so
    // {"last", "-n", "2"} is passed as {"2", "-n", "last"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help as an exception too. exit() prints the help to out or the error to
        // err, and its various nonzero codes are folded into 2, leaving 1 for an outbox that
        // cannot be read.
        const int code = app.exit(error, out, err);
        return code == 0 ? 0 : 2;  // 0 after --help
    }

    std::filesystem::path path;
    // The first source that names something wins: --file, --data-dir, ZOLVANE_DATA_DIR, then the
    // platform. A variable that is set but empty counts as not set, and the platform is asked only
    // when the others name nothing.
    if (!file.empty()) {
        path = file;
    } else {
        std::optional<std::filesystem::path> folder;
        if (!dataDir.empty()) {
            folder = dataDir;
        } else if (auto fromEnvironment = environment("ZOLVANE_DATA_DIR");
                   fromEnvironment && !fromEnvironment->empty()) {
            folder = *fromEnvironment;
        } else {
            folder = platformFolder();
        }
        if (!folder) {
            err << "zolvane-events: no data folder is known here; name one with --data-dir or the outbox "
                   "with --file\n";
            return 1;
        }
        path = *folder / Outbox::FileName;
    }

    // The outbox reader takes anything but a file for a missing one, which misleads about a folder.
    std::error_code ec;
    // The error_code overloads report trouble without throwing. A missing path passes this check
    // and is left for OutboxReader::Open to report.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        err << "zolvane-events: outbox " << path.string() << ": not a regular file"
            << (std::filesystem::is_directory(path, ec) ? " but a folder (name a folder with --data-dir)"
                                                        : "")
            << '\n';
        return 1;
    }
    std::string error;
    std::optional<OutboxReader> reader = OutboxReader::Open(path, &error);
    if (!reader) {
        // SQLite's message may quote the file's own bytes.
        err << "zolvane-events: " << engine::EscapeControl(error) << '\n';
        return 1;
    }
    if (last->parsed()) {
        PrintRows(Printable(reader->Last(count, service)), out);
    } else if (funnel->parsed()) {
        // Funnel fills this in while the table is built, so it is read only afterwards. The note
        // goes to err, which keeps the table on out clean, and the exit code stays 0.
        int skipped = 0;
        PrintFunnel(Printable(reader->Funnel(&skipped)), out);
        if (skipped > 0) {
            err << "zolvane-events: " << skipped
                << " game-analytics rows with unreadable parameters left out\n";
        }
    }
    return 0;
}

}  // namespace tools::events
