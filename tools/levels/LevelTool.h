#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/LevelData.h"
#include "game/core/LevelFile.h"
#include "game/core/LevelSolver.h"
#include "tools/levels/LevelStats.h"

namespace zolvane {

// The logic of the zolvane-levels command-line tool, kept apart from main so that tests run it.

struct LevelCheck {
    // Position of the level in the file's array.
    int Index = 0;
    int LevelNo = 0;
    LevelSolveResult Result;
};

struct CheckOptions {
    int MoveLimit = LevelSolverOptions::DefaultMoveLimit;
    int Threads = 0;
    std::uint64_t MaxStates = LevelSolverOptions{}.MaxStates;
    SolveMethod Method = SolveMethod::Informed;
    // What the game can play; the command line reads it from the themes.
    LevelLimits Limits;
};

struct CheckReport {
    std::vector<LevelCheck> Levels;
    // The reader's errors, one line each.
    std::vector<std::string> Errors;
    // The reader's warnings; they do not fail the check.
    std::vector<std::string> Warnings;

    // 0 when the file is well formed and every level is winnable within the limit, else 1.
    int ExitCode() const;
};

struct GenerateRequest {
    int Towers = 4;
    int Height = 4;
    int Kinds = 2;
    int EmptyTowers = 2;
    std::uint64_t Seed = 1;
    int Count = 1;
    int MinMoves = 1;
    int MaxMoves = LevelSolverOptions::DefaultMoveLimit;
    // Deals tried per wanted level before giving up.
    int TriesPerLevel = 2000;
    // A deal whose search passes this many states is dropped as too costly to check.
    std::uint64_t MaxStates = 20'000'000;
    // In a plan's curve: the level goes to the breathers, which take every tenth place.
    bool Breather = false;
    // Keeps only deals with a trap the simulated player walks into as often as the curve's rules ask.
    bool Trapping = false;
};

struct GeneratedLevel {
    LevelData Level;
    int FewestMoves = 0;
    std::uint64_t StatesExplored = 0;
    // Measured only for the levels of a plan's curve.
    LevelStats Stats;
    bool Breather = false;
};

struct GenerateReport {
    std::vector<GeneratedLevel> Levels;
    // Problems with the request or the plan, and shortfalls.
    std::vector<std::string> Errors;
    // What was made, for the author's eyes (stderr).
    std::vector<std::string> Notes;
};

// One line of a plan: a fixed level or a request, or the problem that makes it neither.
struct PlanStep {
    // "<plan>:<line>: ", the start of every message about the line.
    std::string Where;
    // Set when the line cannot be used; the rest is then unset.
    std::string Error;
    std::optional<LevelData> Fixed;
    GenerateRequest Request;
    // The "curve" line: the levels after it are ordered by score.
    bool Curve = false;
    // The line "rules": the plan's output must keep the shipped curve's rules.
    bool Rules = false;
};

class LevelTool {
public:
    LevelTool() = delete;

    // A plan longer than this is refused unread; the shipped one is a few kilobytes.
    static constexpr std::uintmax_t MaxPlanBytes = 1u << 20;

    // Reads the level file at `path` and judges every valid level. `progress` hears (done, total)
    // after each level.
    static CheckReport CheckFile(const std::string& path, const CheckOptions& options,
                                 const std::function<void(size_t, size_t)>& progress = {});
    static CheckReport CheckText(std::string_view text, std::string_view fileName,
                                 const CheckOptions& options,
                                 const std::function<void(size_t, size_t)>& progress = {});

    // "level 3: winnable within 50 moves, fewest moves 27, 1234 states explored", named by its "no"
    static std::string FormatCheck(const LevelCheck& check, int moveLimit);
    static std::string FormatSummary(const CheckReport& report, int moveLimit);

    // The problem with a request, or nothing.
    static std::optional<std::string> ValidateRequest(const GenerateRequest& request);
    // Random deals of `request`, kept when the solver proves them winnable within [MinMoves,
    // MaxMoves] and they look like a designed start: not won, something to move, no tower already
    // complete, no puzzle twice (up to tower order and kind renaming, also against `taken`, which
    // holds LevelStatistics::CanonicalPuzzle texts).
    static GenerateReport Generate(const GenerateRequest& request, int moveLimit, int threads,
                                   std::set<std::string>* taken = nullptr);
    // A plan: one request per line ("towers=5 height=4 kinds=3 empty=2 seed=7 count=2 min=6
    // max=12 [states=N] [tries=N] [breather=1]") or a fixed level ("level [[1,1,2],[2,2,0],[1,0,0]]");
    // '#' starts a comment. The levels come out in plan order, except after a line "curve": the
    // levels of the lines after it are measured (LevelStatistics) and ordered by score, and every
    // tenth place of the whole file (10, 20, ...) takes the next breather, also by score.
    // The lines of a plan as read, without generating anything: one step per line that is not
    // blank or a comment.
    static std::vector<PlanStep> ParsePlan(std::string_view planText, std::string_view planName);
    static GenerateReport GeneratePlan(std::string_view planText, std::string_view planName, int moveLimit,
                                       int threads);

    // A level file: a JSON array, one level per line, "no" counting from firstNo.
    static std::string FormatLevelFile(const std::vector<GeneratedLevel>& levels, int firstNo);

    // What a level must fit, from the theme records under `assets`/Themes: their fewest kinds and
    // shortest towers, as the game's theme reader finds them. Each unusable record adds an error.
    static LevelLimits ReadThemeLimits(const std::filesystem::path& assets, std::vector<std::string>& errors);

    // The whole command line; returns the exit code.
    static int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
};

}  // namespace zolvane
