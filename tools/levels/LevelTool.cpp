/*
 * Carries out a command line that checks, measures, draws and generates puzzle levels, where a
 * level is a list of towers and a tower a list of slots holding kind numbers or 0. Run parses the
 * arguments and hands over to one of four paths. Checking takes limits from the themes, solves the
 * levels of a file and turns the verdicts into lines and an exit code. Generating deals random
 * levels or follows a plan, keeping what the solver proves winnable and no kept puzzle repeats. A
 * plan's steps share the set of kept puzzles; ordering and rules come last, as both need the whole
 * list.
 */
#include "tools/levels/LevelTool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "engine/settings/ParseWhole.h"
#include "game/core/LevelFile.h"
#include "tools/levels/LevelRender.h"
#include "tools/levels/SeededRandom.h"

namespace zolvane {

namespace {

using Random = SeededRandom;

// A tower counts as complete when it is full to the last slot with one kind: {2,2,2} does, {2,2,0}
// does not, because the 0 differs from the first slot. The test of the first slot keeps an empty
// tower, which is all zeros, from passing as one.
bool HasCompleteTower(const LevelData& level) {
    return std::any_of(level.Towers.begin(), level.Towers.end(), [](const std::vector<std::int32_t>& tower) {
        return !tower.empty() && tower.front() != 0 &&
               std::all_of(tower.begin(), tower.end(), [&](std::int32_t v) { return v == tower.front(); });
    });
}

// Expects a request that ValidateRequest has passed. With at least one kind and no more kinds than
// filled towers, the divisor below is never 0 and no tower is dealt more hoops than it has slots.
LevelData Deal(const GenerateRequest& request, Random& random) {
    std::vector<std::int32_t> hoops;
    // Each kind gets exactly Height hoops, enough to fill one tower.
    for (int kind = 1; kind <= request.Kinds; ++kind) {
        hoops.insert(hoops.end(), static_cast<size_t>(request.Height), kind);
    }
    // The generator is drawn on twice per deal, for the hoops first and the sizes second. Swapping
    // the two shuffles, or drawing in between, would change the levels that a given seed yields.
    random.Shuffle(hoops);
    const int filled = request.Towers - request.EmptyTowers;
    const auto total = static_cast<int>(hoops.size());
    // Hoops spread as evenly as they go; which towers take one more is part of the deal.
    std::vector<int> sizes(static_cast<size_t>(filled), total / filled);
    // The remainder goes one by one to the first towers. With 3 kinds, height 4 and 5 filled
    // towers, 12 hoops give 2 each with 2 left over, so the sizes are 3, 3, 2, 2, 2 until the
    // shuffle.
    for (int i = 0; i < total % filled; ++i) {
        ++sizes[static_cast<size_t>(i)];
    }
    random.Shuffle(sizes);

    LevelData level;
    // All slots start as 0, the mark of an empty slot. Hoops are then written from index 0 up, so
    // the free slots of a tower lie at its high indices and a first slot of 0 means that the whole
    // tower is empty.
    level.Towers.assign(static_cast<size_t>(request.Towers),
                        std::vector<std::int32_t>(static_cast<size_t>(request.Height), 0));
    size_t next = 0;
    // Only the first `filled` towers receive hoops, so the empty ones are the last of the level.
    // The sizes add up to the number of hoops, so `next` ends exactly at the end of the list.
    for (int t = 0; t < filled; ++t) {
        for (int s = 0; s < sizes[static_cast<size_t>(t)]; ++s) {
            level.Towers[static_cast<size_t>(t)][static_cast<size_t>(s)] = hoops[next++];
        }
    }
    return level;
}

// Builds the text for a level's note. The height is read from the first tower, so the text fits
// levels whose towers are all equally tall, as Deal makes them.
std::string Describe(const LevelData& level) {
    std::vector<std::int32_t> kinds;
    int empty = 0;
    for (const auto& tower : level.Towers) {
        // Looking at the first slot is enough, since hoops fill a tower from index 0.
        if (!tower.empty() && tower.front() == 0) {
            ++empty;
        }
        for (const std::int32_t v : tower) {
            if (v != 0 && std::find(kinds.begin(), kinds.end(), v) == kinds.end()) {
                kinds.push_back(v);
            }
        }
    }
    return std::to_string(level.Towers.size()) + " towers of " +
           std::to_string(level.Towers.empty() ? 0 : level.Towers.front().size()) + ", " +
           std::to_string(kinds.size()) + " kinds, " + std::to_string(empty) + " empty";
}

// Strips blanks from both ends. The '\r' matters for plans with Windows line ends, as getline
// removes the '\n' alone and "curve\r" would then not equal "curve".
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Why the plan at `path` cannot be read into `text`, or nothing. A plan is a short text; a device or
// a huge file would be read until memory runs out.
std::optional<std::string> ReadPlanFile(const std::string& path, std::string& text) {
    // With an error code passed in, the filesystem calls report trouble through it instead of
    // throwing, so the caller gets a message.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return "cannot be read: no such file";
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        return "cannot be read: not a regular file";
    }
    // The size is tested before anything is read. When file_size itself fails, its return value
    // means nothing, so `ec` is looked at first here and again when the message is built.
    if (const auto size = std::filesystem::file_size(path, ec); ec || size > LevelTool::MaxPlanBytes) {
        return "cannot be read: " +
               (ec ? ec.message()
                   : "it is " + std::to_string(size) + " bytes; a plan may hold at most " +
                         std::to_string(LevelTool::MaxPlanBytes));
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // A file that could not be opened shows up here as a failed stream. An empty file passes:
    // copying no characters sets the fail bit on `buffer`, not on `in`, and the plan is then an
    // empty text.
    if (!in || in.bad()) {
        return "cannot be read";
    }
    // `text` is written on success alone; on the error returns above the caller's string stays as
    // it was.
    text = std::move(buffer).str();
    return std::nullopt;
}

// Redraws one terminal line by returning to its start. With 5 of 20 done, 5 * 30 / 20 rounds down
// to 7, so the bar shows 7 '#' and 23 '-'.
void DrawProgress(size_t done, size_t total) {
    constexpr size_t Width = 30;
    // A total of 0 is taken as finished, which also avoids a division by zero.
    const size_t filled = total == 0 ? Width : done * Width / total;
    std::string bar(filled, '#');
    bar.append(Width - filled, '-');
    std::fprintf(stderr, "\r[%s] %zu/%zu levels", bar.c_str(), done, total);
    // Once all is done the line is overwritten with 62 spaces. The bar's fixed text takes 41
    // columns, which leaves room for 21 digits in the two counts; a longer line would need a
    // larger figure here.
    if (done == total) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(Width + 32), "");
    }
    // The text ends without a line break, so it is flushed to make sure that it shows at once.
    std::fflush(stderr);
}

// The common end of CheckFile and CheckText. Errors in the file do not stop it: the levels that
// the reader did return are still solved, and the errors make the exit code 1 later.
CheckReport Judge(const LevelFileResult& file, const CheckOptions& options,
                  const std::function<void(size_t, size_t)>& progress) {
    CheckReport report;
    report.Errors = file.FormatErrors();
    report.Warnings = file.FormatWarnings();
    LevelSolverOptions solverOptions;
    solverOptions.MoveLimit = options.MoveLimit;
    solverOptions.Threads = options.Threads;
    solverOptions.MaxStates = options.MaxStates;
    solverOptions.Method = options.Method;
    const LevelSolver solver(solverOptions);
    // Indices runs parallel to Levels, so one `i` serves both. Progress is told after a level is
    // solved, with i + 1, so the last call has done equal to total and clears the bar.
    for (size_t i = 0; i < file.Levels.size(); ++i) {
        report.Levels.push_back({file.Indices[i], file.Levels[i].LevelNo, solver.Solve(file.Levels[i])});
        if (progress) {
            progress(i + 1, file.Levels.size());
        }
    }
    return report;
}

// Measures the levels [first, last), one thread each; the figures never depend on the threads.
void MeasureLevels(GenerateReport& report, size_t first, size_t last, int moveLimit, int threads) {
    StatsOptions options;
    options.MoveLimit = moveLimit;
    // The threads are spent on levels rather than inside one, so each measurement keeps to a
    // single thread and the total stays at `workers`.
    options.Threads = 1;
    // For 0, the machine's own count is held to 1 to 8. hardware_concurrency may return 0 when it
    // cannot tell, which the inner max turns into 1.
    const unsigned workers = threads > 0 ? static_cast<unsigned>(threads)
                                         : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    // The workers share this counter, and the atomic increment gives each index to exactly one of
    // them. Each writes only the Stats of its own level, so no lock is needed as long as Levels is
    // not resized meanwhile.
    std::atomic<size_t> next{first};
    auto work = [&] {
        // Each worker stops at the first index it draws that is not below `last`, so the counter
        // ends beyond `last`; an empty range makes the first draw stop it.
        for (size_t i = next++; i < last; i = next++) {
            report.Levels[i].Stats = LevelStatistics::Measure(report.Levels[i].Level, options);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share itself: with 4 workers, three threads
    // are started here.
    for (unsigned i = 1; i < workers; ++i) {
        pool.emplace_back(work);
    }
    work();
    // The joins must come before the return, as the threads use `next`, `options` and `report` by
    // reference.
    for (auto& thread : pool) {
        thread.join();
    }
}

// Measures the levels from `first` on and puts them in score order, every tenth place of the file
// taken by the next breather. A level that brings a new shape waits for the place before a
// breather, so that a gentler level follows it, and one that would bring two new things at once
// waits until a level brings one of them. Ties keep plan order, so the file depends on the plan
// alone.
void OrderCurve(GenerateReport& report, size_t first, int moveLimit, int threads) {
    // Scores must be known before anything is sorted. The levels are measured in place and carry
    // their Stats along when they are moved.
    MeasureLevels(report, first, report.Levels.size(), moveLimit, threads);
    std::vector<GeneratedLevel> main;
    std::vector<GeneratedLevel> breathers;
    for (size_t i = first; i < report.Levels.size(); ++i) {
        GeneratedLevel& level = report.Levels[i];
        (level.Breather ? breathers : main).push_back(std::move(level));
    }
    // Cuts off the tail that was just moved out, leaving the levels before `first` in their
    // places. The loop below appends to them again.
    report.Levels.resize(first);
    CurveRules::ShapesMet met;
    // Shapes in the fixed opening levels count as met, so they are not new to the curve.
    for (const GeneratedLevel& level : report.Levels) {
        met.Add(CurveRules::ShapeOf(level.Level));
    }
    const auto byScore = [](const GeneratedLevel& a, const GeneratedLevel& b) {
        return a.Stats.Score < b.Stats.Score;
    };
    // The stable sort is what keeps plan order among equal scores; a plain sort could leave equal
    // levels in another order.
    std::stable_sort(main.begin(), main.end(), byScore);
    std::stable_sort(breathers.begin(), breathers.end(), byScore);
    // The first level of `from` that may take the place; the first of all when none may (the
    // curve's rules then say what is wrong).
    const auto pick = [&](std::vector<GeneratedLevel>& from, bool newAllowed) {
        for (auto at = from.begin(); at != from.end(); ++at) {
            // Steps tells how many new things the shape would bring: none may go anywhere, one
            // needs newAllowed, and two or more are passed over. As the list is sorted, the first
            // fit is also the one with the lowest score.
            const int steps = met.NewIn(CurveRules::ShapeOf(at->Level)).Steps;
            if (steps == 0 || (steps == 1 && newAllowed)) {
                return at;
            }
        }
        // The result is dereferenced by `place`, so `from` must not be empty. The loop below sees
        // to that before each call.
        return from.begin();
    };
    // The order matters: the shape is read before the level is moved away, and the emptied entry
    // is erased last, since erasing makes `at` invalid.
    const auto place = [&](std::vector<GeneratedLevel>& from, std::vector<GeneratedLevel>::iterator at) {
        met.Add(CurveRules::ShapeOf(at->Level));
        report.Levels.push_back(std::move(*at));
        from.erase(at);
    };
    while (!main.empty() || !breathers.empty()) {
        // Places are counted from 1 over the whole file, the opening levels included: after 3
        // opening levels, the first place filled here is 4.
        const size_t no = report.Levels.size() + 1;
        const auto every = static_cast<size_t>(CurveRules::BreatherEvery);
        // Breathers also fill the remaining places once the main levels run out. They are picked
        // with newAllowed false, so one that brings nothing new goes first.
        if ((no % every == 0 && !breathers.empty()) || main.empty()) {
            place(breathers, pick(breathers, false));
        } else {
            // With a breather due at every tenth place, place 9 gives 10 % 10 == 0 and may bring
            // one new thing. When no breather is left, no place allows it, and `pick` falls back
            // to the first level when nothing else fits.
            place(main, pick(main, (no + 1) % every == 0 && !breathers.empty()));
        }
    }
}

}  // namespace

// Takes the smallest kind count and the smallest height over the themes. A faulty theme adds an
// error and is skipped, so limits can come back together with errors; the caller has to look at
// both.
LevelLimits LevelTool::ReadThemeLimits(const std::filesystem::path& assets,
                                       std::vector<std::string>& errors) {
    // Only the two figures a level is held to are read; building every theme's meshes and sprites,
    // as the game does, took longer than solving any shipped level.
    engine::Resources resources;
    resources.SetRoot(assets);
    const engine::ResourceFolder records = resources.LoadAll("Themes");
    LevelLimits limits;
    limits.RequireMove = true;
    limits.CheckTutorial = true;
    if (!records.Ok()) {
        errors.push_back(records.Error);
        return limits;
    }
    for (const engine::ResourceRecord& record : records.Records) {
        const std::string file = "Themes/" + record.Name + ".json: ";
        // The last argument turns exceptions off; text that is not JSON yields a discarded value,
        // which the next test catches.
        const nlohmann::json theme = nlohmann::json::parse(record.Text, nullptr, false);
        if (theme.is_discarded() || !theme.is_object()) {
            errors.push_back(file + "not a JSON object");
            continue;
        }
        const auto tower = theme.find("Tower");
        // Stays null when Tower is missing, is not an object or has no SlotCount, so one test
        // below reports all these cases. It points into `theme` and is valid for this round of the
        // loop.
        const nlohmann::json* slots = nullptr;
        if (tower != theme.end() && tower->is_object()) {
            if (const auto found = tower->find("SlotCount"); found != tower->end()) {
                slots = &*found;
            }
        }
        // The same bounds as the game's theme reader.
        if (slots == nullptr || !slots->is_number_integer() || slots->get<std::int64_t>() < 2 ||
            slots->get<std::int64_t>() > 32) {
            errors.push_back(file + "Tower.SlotCount: expected an integer of 2 to 32");
            continue;
        }
        const auto kinds = theme.find("TowerItemDatas");
        if (kinds == theme.end() || !kinds->is_array() || kinds->empty()) {
            errors.push_back(file + "TowerItemDatas: expected a non-empty array");
            continue;
        }
        // The bounds test above has held the value to 2 to 32, so it fits an int.
        const int slotCount = slots->get<int>();
        const int kindCount = static_cast<int>(kinds->size());
        // The player may switch themes at any time, so a level must fit the smallest of them.
        if (limits.KindCount == 0 || kindCount < limits.KindCount) {
            limits.KindCount = kindCount;
        }
        // As with the kinds, 0 stands for no figure yet. The two minima may come from different
        // themes: one with 8 kinds and 5 slots and one with 6 kinds and 7 slots give limits of 6
        // kinds and height 5.
        if (limits.MaxHeight == 0 || slotCount < limits.MaxHeight) {
            limits.MaxHeight = slotCount;
        }
    }
    // Without this, a folder with no themes would leave both limits at 0 and say nothing. It is
    // told only when `errors` is empty.
    if (records.Records.empty() && errors.empty()) {
        errors.push_back("Themes: holds no theme record");
    }
    return limits;
}

// Anything short of a proof fails the check: an undecided level gives 1 just as an unwinnable one
// does. Warnings do not count, and a file with no levels and no errors gives 0.
int CheckReport::ExitCode() const {
    if (!Errors.empty()) {
        return 1;
    }
    const bool all = std::all_of(Levels.begin(), Levels.end(),
                                 [](const LevelCheck& check) { return check.Result.IsWinnable(); });
    return all ? 0 : 1;
}

// Differs from CheckText only in where the levels come from; the limits are applied by the reader,
// before any solving.
CheckReport LevelTool::CheckFile(const std::string& path, const CheckOptions& options,
                                 const std::function<void(size_t, size_t)>& progress) {
    return Judge(LevelFile::ReadPath(path, options.Limits), options, progress);
}

// For text already in memory; `fileName` is handed to the parser along with it.
CheckReport LevelTool::CheckText(std::string_view text, std::string_view fileName,
                                 const CheckOptions& options,
                                 const std::function<void(size_t, size_t)>& progress) {
    return Judge(LevelFile::Parse(text, fileName, options.Limits), options, progress);
}

// `moveLimit` is only printed here, so it must be the limit that the solver was given, or the line
// would claim something that was not judged.
std::string LevelTool::FormatCheck(const LevelCheck& check, int moveLimit) {
    const auto& result = check.Result;
    std::string line = "level " + std::to_string(check.LevelNo) + ": ";
    const std::string states = std::to_string(result.StatesExplored) + " states explored";
    const std::string limit = std::to_string(moveLimit) + " moves";
    switch (result.Verdict) {
        case SolveVerdict::Winnable:
            return line + "winnable within " + limit + ", fewest moves " +
                   std::to_string(result.FewestMoves) + ", " + states;
        case SolveVerdict::NotWinnable:
            line += "not winnable within " + limit + ", " + states;
            // A reason is added when the solver gave one; otherwise the line ends after the
            // states.
            if (!result.Problem.empty()) {
                line += " (" + result.Problem + ")";
            }
            return line;
        case SolveVerdict::Unsupported:
            return line + "cannot be judged: " + result.Problem;
        // Both verdicts mean that the search ended early, so the line claims neither a win nor its
        // absence.
        case SolveVerdict::StateLimitReached:
        case SolveVerdict::Stopped:
            return line + "undecided: " + result.Problem + ", " + states;
    }
    // Reached only for a verdict that no case names; the line then holds just the level number.
    return line;
}

// As in FormatCheck, `moveLimit` is only printed.
std::string LevelTool::FormatSummary(const CheckReport& report, int moveLimit) {
    size_t winnable = 0;
    size_t notWinnable = 0;
    std::uint64_t states = 0;
    for (const auto& check : report.Levels) {
        winnable += check.Result.IsWinnable() ? 1 : 0;
        notWinnable += check.Result.Verdict == SolveVerdict::NotWinnable ? 1 : 0;
        states += check.Result.StatesExplored;
    }
    // Undecided is what remains, so it covers the unsupported, the stopped and those past the
    // state limit. Of 10 levels with 7 winnable and 2 not winnable, 1 is undecided.
    const size_t undecided = report.Levels.size() - winnable - notWinnable;
    return std::to_string(report.Levels.size()) + " levels checked: " + std::to_string(winnable) +
           " winnable within " + std::to_string(moveLimit) + " moves, " + std::to_string(notWinnable) +
           " not winnable, " + std::to_string(undecided) + " undecided, " +
           std::to_string(report.Errors.size()) + " file errors; " + std::to_string(states) +
           " states explored";
}

// Returns the first problem found, or nothing. Deal relies on these bounds, so a request has to
// pass here before it is dealt.
std::optional<std::string> LevelTool::ValidateRequest(const GenerateRequest& request) {
    if (request.Towers < 1 || request.Towers > LevelSolver::MaxTowers) {
        return "towers must be 1 to " + std::to_string(LevelSolver::MaxTowers);
    }
    if (request.Height < 1 || request.Height > LevelSolver::MaxHeight) {
        return "height must be 1 to " + std::to_string(LevelSolver::MaxHeight);
    }
    if (request.Kinds < 1 || request.Kinds > LevelSolver::MaxKinds) {
        return "kinds must be 1 to " + std::to_string(LevelSolver::MaxKinds);
    }
    if (request.EmptyTowers < 0 || request.EmptyTowers >= request.Towers) {
        return "empty towers must be 0 to towers - 1";
    }
    // Kinds times height hoops must fit the filled towers. With 5 towers and 2 empty, at most 3
    // kinds fit, and with exactly 3 each filled tower is full to the top. As kinds is at least 1,
    // this also needs a tower that is not empty.
    if (request.Kinds > request.Towers - request.EmptyTowers) {
        return "kinds must not exceed the towers that are not empty (each kind fills one tower)";
    }
    if (request.Count < 1) {
        return "count must be at least 1";
    }
    if (request.MinMoves < 0 || request.MinMoves > request.MaxMoves) {
        return "the fewest moves must satisfy 0 <= min <= max";
    }
    if (request.TriesPerLevel < 1) {
        return "tries must be at least 1";
    }
    return std::nullopt;
}

// Deals at random and throws away what does not fit, until enough levels are found or the deals
// run out. The tests run from the deal's own checks to the solver and then the measurement, so the
// later ones see only what passed the earlier ones.
GenerateReport LevelTool::Generate(const GenerateRequest& request, int moveLimit, int threads,
                                   std::set<std::string>* taken) {
    GenerateReport report;
    if (auto problem = ValidateRequest(request)) {
        report.Errors.push_back(*problem);
        return report;
    }
    std::set<std::string> local;
    // With `taken`, the kept puzzles outlive this call and a later request cannot repeat them.
    // Without it, the set covers this call alone.
    std::set<std::string>& seen = taken != nullptr ? *taken : local;
    LevelSolverOptions options;
    options.MoveLimit = moveLimit;
    options.Threads = threads;
    options.MaxStates = request.MaxStates;
    const LevelSolver solver(options);
    Random random(request.Seed);
    // Multiplied in 64 bits because the product of two ints may pass 32 bits: 50,000 tries for
    // 100,000 levels are 5,000,000,000 deals.
    const std::int64_t maxTries = static_cast<std::int64_t>(request.TriesPerLevel) * request.Count;
    std::int64_t tries = 0;
    // The deals are one common budget, not a limit for each level. With 200 tries and a count of 5
    // there are 1000 deals, and a single level may use up most of them.
    while (static_cast<int>(report.Levels.size()) < request.Count && tries < maxTries) {
        ++tries;
        LevelData level = Deal(request, random);
        // Drops deals that are won already, that allow no move, or that start with a tower already
        // full of one kind.
        if (level.IsLevelInWinState() || !level.IsThereAvailableAnyMove() || HasCompleteTower(level)) {
            continue;
        }
        // The canonical text makes two deals equal when they differ only in tower order or kind
        // names, so such a copy is dropped before it costs a search.
        std::string key = LevelStatistics::CanonicalPuzzle(level);
        if (seen.count(key) != 0) {
            continue;
        }
        const LevelSolveResult result = solver.Solve(level);
        // A search that gave up at MaxStates is not winnable either, so an undecided deal is
        // dropped, not kept with a guess. Both move bounds are inclusive.
        if (!result.IsWinnable() || result.FewestMoves < request.MinMoves ||
            result.FewestMoves > request.MaxMoves) {
            continue;
        }
        // Measured with the default StatsOptions apart from the move limit, so the simulated
        // player does take its runs. Setting PlayerRuns to 0 here would leave no plays to take a
        // trap rate from.
        if (request.Trapping) {
            StatsOptions stats;
            stats.MoveLimit = moveLimit;
            if (LevelStatistics::Measure(level, stats).Player.TrapRate() < CurveRules::TrapRate) {
                continue;
            }
        }
        // Only a kept level enters the set. `key` is moved from and not used again in this round.
        seen.insert(std::move(key));
        // The note has to be built before the level is moved into the report below. The deal
        // number counts within this request.
        report.Notes.push_back(Describe(level) + ": fewest moves " + std::to_string(result.FewestMoves) +
                               ", " + std::to_string(result.StatesExplored) + " states (deal " +
                               std::to_string(tries) + ")");
        // Stats stay empty here; MeasureLevels fills them later when a plan needs them. The
        // measurement for `trapping` above is not kept.
        report.Levels.push_back(
            {std::move(level), result.FewestMoves, result.StatesExplored, {}, request.Breather});
    }
    // Falling short is an error, yet the levels found so far are still returned with it.
    if (static_cast<int>(report.Levels.size()) < request.Count) {
        report.Errors.push_back("found " + std::to_string(report.Levels.size()) + " of " +
                                std::to_string(request.Count) + " levels in " + std::to_string(tries) +
                                " deals");
    }
    return report;
}

// Makes one step per line that is not blank, in plan order. A bad line leaves its message in its
// step and reading goes on, so one run reports the faults of all lines.
std::vector<PlanStep> LevelTool::ParsePlan(std::string_view planText, std::string_view planName) {
    std::vector<PlanStep> steps;
    bool curveSeen = false;
    std::istringstream lines{std::string(planText)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        const std::string where = std::string(planName) + ":" + std::to_string(lineNo) + ": ";
        // Cuts the comment before trimming: "curve # rest" becomes "curve". Without a '#', find
        // returns npos and substr keeps the whole line.
        const std::string line = Trim(std::string_view(raw).substr(0, raw.find('#')));
        if (line.empty()) {
            continue;
        }
        if (line == "rules") {
            PlanStep& rules = steps.emplace_back();
            rules.Where = where;
            rules.Rules = true;
            continue;
        }
        if (line == "curve") {
            PlanStep& curve = steps.emplace_back();
            curve.Where = where;
            curve.Curve = true;
            // The second step keeps its error along with Curve. GeneratePlan looks at the error
            // first, so the second line does not move the start of the curve.
            if (curveSeen) {
                curve.Error = where + "a second 'curve' line";
            }
            curveSeen = true;
            continue;
        }
        PlanStep& step = steps.emplace_back();
        step.Where = where;
        // True when the line starts with "level". The five letters are cut off and the rest is
        // read as JSON, which allows the space before the bracket. A line such as "levels=3" also
        // comes here and fails as JSON.
        if (line.rfind("level", 0) == 0) {
            const auto data = nlohmann::json::parse(line.substr(5), nullptr, false);
            if (data.is_discarded()) {
                step.Error = where + "the level is not valid JSON";
                continue;
            }
            // The validator and the parser take a level in the form it has in a file, so the bare
            // array is wrapped in an object. The number 0 fills the place, since FormatLevelFile
            // numbers the output by position.
            const nlohmann::json object = {{"no", 0}, {"data", data}};
            if (auto problem = LevelFile::ValidateLevel(object)) {
                step.Error = where + "the level " + *problem;
                continue;
            }
            step.Fixed = LevelData::Parse(object);
            continue;
        }

        // Refers into the step, so the values land there directly. Keys that the line does not
        // name keep the request's defaults, and a key given twice keeps its last value.
        GenerateRequest& request = step.Request;
        bool good = true;
        std::istringstream words(line);
        std::string word;
        while (good && words >> word) {
            const auto equals = word.find('=');
            const std::string key = word.substr(0, equals);
            // The view points into `word` and is valid until the next word is read. Without '=',
            // the key is the whole word and the value is empty.
            const std::string_view value =
                equals == std::string::npos ? std::string_view() : std::string_view(word).substr(equals + 1);
            bool parsed = false;
            if (key == "towers") {
                parsed = engine::ParseWhole(value, request.Towers);
            } else if (key == "height") {
                parsed = engine::ParseWhole(value, request.Height);
            } else if (key == "kinds") {
                parsed = engine::ParseWhole(value, request.Kinds);
            } else if (key == "empty") {
                parsed = engine::ParseWhole(value, request.EmptyTowers);
            } else if (key == "seed") {
                parsed = engine::ParseWhole(value, request.Seed);
            } else if (key == "count") {
                parsed = engine::ParseWhole(value, request.Count);
            } else if (key == "min") {
                parsed = engine::ParseWhole(value, request.MinMoves);
            } else if (key == "max") {
                parsed = engine::ParseWhole(value, request.MaxMoves);
            } else if (key == "states") {
                parsed = engine::ParseWhole(value, request.MaxStates);
            } else if (key == "tries") {
                parsed = engine::ParseWhole(value, request.TriesPerLevel);
            } else if (key == "breather") {
                // Read as a number first so that a value other than 0 or 1 is refused:
                // "breather=2" leaves `parsed` false and becomes an error.
                int flag = 0;
                parsed = engine::ParseWhole(value, flag) && (flag == 0 || flag == 1);
                request.Breather = flag == 1;
            } else if (key == "trapping") {
                int flag = 0;
                parsed = engine::ParseWhole(value, flag) && (flag == 0 || flag == 1);
                request.Trapping = flag == 1;
            } else {
                step.Error = where + "unknown key '" + key + "'";
                good = false;
                // Skips the test below, which would replace the message about the unknown key.
                // `good` is false by then, so the loop ends without reading another word.
                continue;
            }
            if (!parsed) {
                step.Error = where + "'" + word + "' needs a whole number after '='";
                good = false;
            }
        }
        if (!good) {
            continue;
        }
        // Checked after the whole line is read, because some rules compare two keys. The words may
        // thus stand in any order.
        if (auto problem = ValidateRequest(request)) {
            step.Error = where + *problem;
        }
    }
    return steps;
}

// Carries out the steps in order and collects their errors without stopping. Then it orders the
// curve, if there is one, and last holds the result to the rules, if the plan asks for it.
GenerateReport LevelTool::GeneratePlan(std::string_view planText, std::string_view planName, int moveLimit,
                                       int threads) {
    GenerateReport report;
    // Shared by fixed and random levels alike, so a level is compared with those from all earlier
    // steps.
    std::set<std::string> taken;
    // Levels before the curve keep their places; those after it are ordered by score.
    size_t curveStart = std::string::npos;
    bool rules = false;
    LevelSolverOptions options;
    options.MoveLimit = moveLimit;
    options.Threads = threads;
    // Judges the fixed levels, with the solver's default state limit; Generate builds its own
    // solver with the limit of its request.
    const LevelSolver solver(options);
    for (PlanStep& step : ParsePlan(planText, planName)) {
        const std::string& where = step.Where;
        if (!step.Error.empty()) {
            report.Errors.push_back(std::move(step.Error));
            continue;
        }
        if (step.Curve) {
            // An index stays right while Levels grows, which an iterator would not. A 'curve' line
            // at the top gives 0, so that all levels are ordered.
            curveStart = report.Levels.size();
            continue;
        }
        // Only noted here, so the line may stand anywhere in the plan; the check covers the
        // finished list.
        if (step.Rules) {
            rules = true;
            continue;
        }
        if (step.Fixed) {
            LevelData level = std::move(*step.Fixed);
            const LevelSolveResult result = solver.Solve(level);
            if (!result.IsWinnable()) {
                report.Errors.push_back(where + "the level is not winnable within " +
                                        std::to_string(moveLimit) + " moves");
                continue;
            }
            report.Notes.push_back(where + Describe(level) + ": fewest moves " +
                                   std::to_string(result.FewestMoves) + ", " +
                                   std::to_string(result.StatesExplored) + " states (fixed)");
            // insert returns false in `second` when the puzzle is there already, so one call both
            // tests and records it. The note above has been added by then and stays beside the
            // error.
            if (!taken.insert(LevelStatistics::CanonicalPuzzle(level)).second) {
                report.Errors.push_back(where +
                                        "the level is an earlier one with its towers or kinds swapped");
                continue;
            }
            report.Levels.push_back({std::move(level), result.FewestMoves, result.StatesExplored, {}, false});
            continue;
        }
        GenerateReport part = Generate(step.Request, moveLimit, threads, &taken);
        // The place in the plan is put before each message, since Generate does not know which
        // line it works for.
        for (auto& error : part.Errors) {
            report.Errors.push_back(where + error);
        }
        for (auto& note : part.Notes) {
            report.Notes.push_back(where + note);
        }
        for (auto& level : part.Levels) {
            report.Levels.push_back(std::move(level));
        }
    }
    // Runs even when steps have failed, so the levels that were found still come out in order.
    if (curveStart != std::string::npos) {
        OrderCurve(report, curveStart, moveLimit, threads);
    }
    // Left out when there are errors: a list that lacks levels would break rules for that reason
    // alone.
    if (rules && report.Errors.empty()) {
        // OrderCurve has measured the levels from curveStart on, so only those before it are left.
        // With 30 levels and a curve after the first 3, this measures 0 to 2; without a curve it
        // measures all 30.
        const size_t measured = curveStart != std::string::npos ? curveStart : report.Levels.size();
        MeasureLevels(report, 0, measured, moveLimit, threads);
        std::vector<CurveLevel> curve;
        for (const GeneratedLevel& level : report.Levels) {
            curve.push_back(LevelStatistics::ForRules(level.Level, level.Stats));
        }
        // Broken is a data member of the temporary that Check returns, and binding the loop to it
        // keeps the whole temporary alive until the loop ends.
        for (const std::string& broken : CurveRules::Check(curve).Broken) {
            report.Errors.push_back(std::string(planName) + ": the curve breaks a rule: " + broken);
        }
    }
    return report;
}

// Numbers the levels by position from `firstNo`, whatever LevelNo they hold. The caller must make
// sure that the last number fits an int. An empty list gives "[", a line break and "]", which is
// still valid JSON.
std::string LevelTool::FormatLevelFile(const std::vector<GeneratedLevel>& levels, int firstNo) {
    std::string text = "[\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        text += "{\"no\": " + std::to_string(firstNo + static_cast<int>(i)) + ", \"data\": [";
        const auto& towers = levels[i].Level.Towers;
        for (size_t t = 0; t < towers.size(); ++t) {
            // Two towers {1,2,0} and {2,1,0} as level 1 give {"no": 1, "data": [[1,2,0],
            // [2,1,0]]}, on a line of its own.
            text += t == 0 ? "[" : ", [";
            for (size_t s = 0; s < towers[t].size(); ++s) {
                if (s > 0) {
                    text += ',';
                }
                text += std::to_string(towers[t][s]);
            }
            text += "]";
        }
        // JSON allows no comma after the last element, so the last level closes without one.
        text += i + 1 < levels.size() ? "]},\n" : "]}\n";
    }
    text += "]\n";
    return text;
}

// Returns the exit code of the process. The options are bound to the local variables below by
// reference, so these have to live until the parse is done.
int LevelTool::Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Checks, measures and generates Zolvane level files.\n"
        "Every level is judged by an exact informed (A*) search under the game's move rule: the top hoop "
        "goes onto an empty tower or onto the same kind with room. Levels with 10 or more kinds are "
        "judged by exact states, so states that the game's digit-string keys would merge stay apart.",
        "zolvane-levels"};
    // Exactly one subcommand is required. The end of this method relies on it: what is not check,
    // render or stats must be generate.
    app.require_subcommand(1);

    CheckOptions checkOptions;
    std::string checkPath;
    CLI::App* check = app.add_subcommand(
        "check",
        "Judges every level of FILE: one line per level (its number, whether it is winnable within the move "
        "limit, the fewest moves, the states explored), then a summary. Exits with 1 when a level is not "
        "winnable within the limit, the file is malformed, or a level is one the game cannot play (taller or "
        "with more kinds than the themes allow, won already, without a legal move, or a first level that "
        "the tutorial cannot play).");
    check->add_option("FILE", checkPath, "Level file: a JSON array of {\"no\", \"data\"}")->required();
    check->add_option("--limit", checkOptions.MoveLimit, "Move limit")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000));
    // The transformer turns the typed name into the enum value and refuses other names. The
    // default shown in the help is a fixed text, so it has to be changed along with the default in
    // CheckOptions.
    check
        ->add_option("--method", checkOptions.Method,
                     "informed: best first (A*), one thread; bfs: the breadth-first reference search, "
                     "which stores every state and may use --threads")
        ->transform(
            CLI::CheckedTransformer(std::map<std::string, SolveMethod>{{"informed", SolveMethod::Informed},
                                                                       {"bfs", SolveMethod::BreadthFirst}},
                                    CLI::ignore_case))
        ->default_str("informed");
    check
        ->add_option("--threads", checkOptions.Threads,
                     "Threads of the breadth-first search (--method bfs; 0 picks up to 8); the informed "
                     "search runs on one")
        ->capture_default_str()
        ->check(CLI::Range(0, 64));
    check->add_option("--max-states", checkOptions.MaxStates, "Give up on a level past this many states")
        ->capture_default_str();
    // Filled before the option is added, so that the help can show the folder in use.
    std::string assetsDir = engine::Resources::DefaultRoot().string();
    check
        ->add_option(
            "--assets", assetsDir,
            "Assets folder whose Themes/*.json set the tallest tower and the most kinds a level may use")
        ->capture_default_str();

    // Used when there is no --plan. With one, only --limit, --threads and --first-no still have an
    // effect, as each line of the plan starts from a request of its own.
    GenerateRequest request;
    int generateLimit = LevelSolverOptions::DefaultMoveLimit;
    int generateThreads = 0;
    int firstNo = 1;
    std::string planPath;
    CLI::App* generate = app.add_subcommand(
        "generate",
        "Prints a level file (a JSON array, one level per line) of random deals that the solver proved "
        "winnable with a fewest-move count within [--min-moves, --max-moves]. Each kind fills one tower, "
        "spread over the towers that are not empty. With --plan, makes every request of a plan file in "
        "order.");
    generate->add_option("--towers", request.Towers, "Towers")->capture_default_str();
    generate->add_option("--height", request.Height, "Slots per tower")->capture_default_str();
    generate->add_option("--kinds", request.Kinds, "Hoop kinds, each with height hoops")
        ->capture_default_str();
    generate->add_option("--empty", request.EmptyTowers, "Empty towers")->capture_default_str();
    generate->add_option("--seed", request.Seed, "Random seed")->capture_default_str();
    generate->add_option("--count", request.Count, "Levels wanted")->capture_default_str();
    generate->add_option("--min-moves", request.MinMoves, "Fewest moves at least")->capture_default_str();
    generate->add_option("--max-moves", request.MaxMoves, "Fewest moves at most")->capture_default_str();
    generate->add_option("--tries", request.TriesPerLevel, "Deals tried per wanted level")
        ->capture_default_str();
    generate->add_option("--max-states", request.MaxStates, "Drop deals whose search passes this many states")
        ->capture_default_str();
    generate->add_option("--limit", generateLimit, "Move limit")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000));
    generate
        ->add_option("--threads", generateThreads,
                     "Threads that measure a plan's curve, one level each (0 picks up to 8); the output "
                     "never depends on it")
        ->capture_default_str()
        ->check(CLI::Range(0, 64));
    generate->add_option("--first-no", firstNo, "\"no\" of the first level")
        ->capture_default_str()
        ->check(CLI::Range(1, std::numeric_limits<std::int32_t>::max()));
    generate->add_option(
        "--plan", planPath,
        "Plan file: per line 'towers=N height=N kinds=N empty=N seed=N count=N min=N max=N "
        "[states=N] [tries=N] [breather=1]', 'level [[...],...]', 'curve' (the levels after it are "
        "ordered by score) or 'rules' (the output must keep the curve's rules); '#' starts a comment");

    StatsOptions statsOptions;
    std::string statsPath;
    std::string plotPath;
    CLI::App* stats = app.add_subcommand(
        "stats",
        "Measures every level of FILE: fewest moves, first moves, traps (positions of the first moves after "
        "which no win exists), positions within the fewest moves, the simulated player's plays and the "
        "difficulty score; one line per level. Exits with 1 when the file is malformed, a level is not "
        "winnable within the limit or, with --rules, the curve breaks a rule.");
    stats->add_option("FILE", statsPath, "Level file: a JSON array of {\"no\", \"data\"}")->required();
    stats->add_option("--plot", plotPath,
                      "Also draw score and fewest moves over the level number into this PNG");
    stats->add_option("--limit", statsOptions.MoveLimit, "Move limit")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000));
    stats
        ->add_option("--player-runs", statsOptions.PlayerRuns,
                     "Plays of the simulated player per level (0 leaves it out); the same every run")
        ->capture_default_str()
        ->check(CLI::Range(0, 10000));
    stats->add_flag("--rules", statsOptions.Rules, "Hold the file to the shipped curve's rules");
    stats->add_option("--trap-moves", statsOptions.TrapMoves, "Traps are looked for this many moves deep")
        ->check(CLI::Range(1, 6));
    stats->add_option("--threads", statsOptions.Threads, "Threads for the count of positions; 0 picks them")
        ->capture_default_str()
        ->check(CLI::Range(0, 64));

    RenderRequest render;
    render.Assets = engine::Resources::DefaultRoot().string();
    // Kept apart from `render`, because the number alone cannot tell a missing --level from one
    // given as 0; the option's count tells it after the parse.
    int renderLevel = 0;
    CLI::App* renderCommand = app.add_subcommand(
        "render",
        "Draws level N of FILE (its \"no\") as the game shows it, with the game's headless renderer, into a "
        "PNG; with --sheet, a contact sheet of numbered thumbnails of the levels FIRST to LAST. Exits with 1 "
        "when the file, the level or the theme cannot be used.");
    renderCommand->add_option("FILE", render.File, "Level file: a JSON array of {\"no\", \"data\"}")
        ->required();
    CLI::Option* levelOption = renderCommand->add_option("--level", renderLevel, "The level's \"no\"");
    // Both or neither of --level and --sheet is told by the command itself, with exit code 1.
    renderCommand->add_option("--sheet", render.Sheet,
                              "Levels FIRST-LAST, by \"no\", as a sheet of thumbnails");
    renderCommand->add_option("--theme", render.Theme, "Theme name from the assets' Themes (def, Paper)")
        ->capture_default_str();
    renderCommand->add_option("--out", render.Out, "PNG to write")->required();
    int renderWidth = 0;
    int renderHeight = 0;
    CLI::Option* widthOption = renderCommand->add_option(
        "--width", renderWidth, "Picture width, or each tile's, 16-4096 (default 540, tiles 180)");
    CLI::Option* heightOption = renderCommand->add_option(
        "--height", renderHeight, "Picture height, or each tile's, 16-4096 (default 960, tiles 320)");
    renderCommand->add_option("--columns", render.Columns, "Tiles per row of a sheet")->capture_default_str();
    renderCommand->add_option("--assets", render.Assets, "Assets folder whose Themes/*.json draw the board")
        ->capture_default_str();

    try {
        // A call for help also arrives as a ParseError. app.exit prints the matching text and
        // returns 0 for help and another code for a real mistake.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err);
    }

    if (check->parsed()) {
        std::vector<std::string> themeErrors;
        checkOptions.Limits = ReadThemeLimits(assetsDir, themeErrors);
        for (const auto& error : themeErrors) {
            err << assetsDir << "/" << error << '\n';
        }
        // One bad theme is enough to refuse: the limits are minima over all themes, and the unread
        // one might have had the smallest figures.
        if (!themeErrors.empty() || checkOptions.Limits.KindCount == 0) {
            err << "zolvane-levels: the themes under " << assetsDir
                << " cannot be read, so the levels cannot be held to them\n";
            return 1;
        }
        // DrawProgress writes to stderr itself, so the bar is shown only if `err` is that very
        // stream and a terminal is behind it. A log file or another stream is thus spared the
        // redrawn lines.
        const bool bar = &err == &std::cerr && isatty(STDERR_FILENO) == 1;
        // A null function pointer makes an empty std::function, which Judge tests before it calls
        // it.
        const CheckReport report = CheckFile(checkPath, checkOptions, bar ? DrawProgress : nullptr);
        for (const auto& error : report.Errors) {
            err << error << '\n';
        }
        for (const auto& warning : report.Warnings) {
            err << "warning: " << warning << '\n';
        }
        for (const auto& level : report.Levels) {
            out << FormatCheck(level, checkOptions.MoveLimit) << '\n';
        }
        out << FormatSummary(report, checkOptions.MoveLimit) << '\n';
        return report.ExitCode();
    }

    if (renderCommand->parsed()) {
        if (levelOption->count() > 0) {
            render.Level = renderLevel;
        }
        // A given side is held to the range whatever its value; only a missing one takes the default.
        if (widthOption->count() > 0) {
            render.Width = renderWidth;
        }
        if (heightOption->count() > 0) {
            render.Height = renderHeight;
        }
        return LevelRender::Run(render, out, err);
    }

    if (stats->parsed()) {
        return LevelStatistics::RunStats(statsPath, plotPath, statsOptions, out, err);
    }

    GenerateReport report;
    // The numbers must stay 32-bit integers, as the game's reader holds them.
    const auto fitsNumbers = [&](std::int64_t levels) {
        // The last number is firstNo + levels - 1, here rearranged and worked out in 64 bits. A
        // first number of 2147483647 leaves room for 1 level: 2147483647 <= 2147483647 holds,
        // while 2 levels would need it to be at most 2147483646.
        return levels <= 0 || firstNo <= std::numeric_limits<std::int32_t>::max() - (levels - 1);
    };
    const auto numbersProblem = [&](std::int64_t levels) {
        return "zolvane-levels generate: " + std::to_string(levels) + " levels from --first-no " +
               std::to_string(firstNo) + " would pass the largest level number, " +
               std::to_string(std::numeric_limits<std::int32_t>::max()) + "\n";
    };
    if (!planPath.empty()) {
        std::string text;
        if (auto problem = ReadPlanFile(planPath, text)) {
            err << planPath << ": " << *problem << '\n';
            return 1;
        }
        report = GeneratePlan(text, planPath, generateLimit, generateThreads);
    } else {
        // Asked before the deals, so that no long search ends in numbers that cannot be written. A
        // count of 0 or less passes here and is refused by ValidateRequest.
        if (!fitsNumbers(request.Count)) {
            err << numbersProblem(request.Count);
            return 1;
        }
        report = Generate(request, generateLimit, generateThreads);
    }
    // A plan's number of levels is known only now, so the test is made on the result. It comes
    // before any output, so no partial file is printed.
    if (!fitsNumbers(static_cast<std::int64_t>(report.Levels.size()))) {
        err << numbersProblem(static_cast<std::int64_t>(report.Levels.size()));
        return 1;
    }
    // Notes and errors go to `err`, so `out` holds nothing but the JSON and can be sent to a file.
    for (const auto& note : report.Notes) {
        err << note << '\n';
    }
    for (const auto& error : report.Errors) {
        err << error << '\n';
    }
    // The levels are printed even when there were errors. Only the exit code and `err` tell that
    // the file falls short, so a script has to look at the code.
    out << FormatLevelFile(report.Levels, firstNo);
    return report.Errors.empty() ? 0 : 1;
}

}  // namespace zolvane
