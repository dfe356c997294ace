#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"
#include "tools/levels/CurveRules.h"
#include "tools/levels/PlayerModel.h"

namespace zolvane {

// How hard a level is, measured (see tools/levels/README.md for what the figures mean).

struct StatsOptions {
    int MoveLimit = LevelSolverOptions::DefaultMoveLimit;
    // Positions within the fewest moves are counted up to this many.
    std::uint64_t PositionCap = std::uint64_t{1} << 18;
    // Traps are looked for among the positions up to this many moves from the start.
    int TrapMoves = 3;
    // States a search from one early position may take to prove it lost.
    std::uint64_t TrapStates = 200'000;
    // Early positions are first looked at by a quick search for any win; off, the exact solver
    // judges each of them (the figures are the same, only slower).
    bool QuickWinSearch = true;
    // For the count of positions (a breadth-first search); the figures never depend on it.
    int Threads = 1;
    // Plays of the simulated player per level; 0 leaves it out.
    int PlayerRuns = 20;
    // The stats command also holds the file to the shipped curve's rules.
    bool Rules = false;
};

struct LevelStats {
    // -1 when the level is not proved winnable within the move limit; the rest is then 0.
    int FewestMoves = -1;
    // Distinct positions (up to tower order) one move from the start.
    int FirstMoves = 0;
    // Distinct positions (up to tower order) one to TrapMoves moves from the start.
    int EarlyPositions = 0;
    // Early positions from which no win exists at all.
    int Traps = 0;
    // Early positions whose proof passed TrapStates: neither counted as traps nor as safe.
    int UndecidedTraps = 0;
    // Positions (up to tower order) within FewestMoves moves of the start, the start included.
    std::uint64_t Positions = 0;
    bool PositionsCapped = false;
    double Score = 0.0;
    // The simulated player's plays within PlayerModel::Budget(FewestMoves); Player.Trapped counts
    // those that walked into a trap.
    PlayerModelResult Player;

    double TrapShare() const {
        return EarlyPositions > 0 ? static_cast<double>(Traps) / EarlyPositions : 0.0;
    }
};

namespace LevelStatistics {

LevelStats Measure(const LevelData& level, const StatsOptions& options = {});

// 0.5 x fewest moves + 3 x log2(positions) + 20 x traps / early positions + 25 x the simulated
// player's losses / plays (none without plays), to one decimal.
double Score(int fewestMoves, int earlyPositions, int traps, std::uint64_t positions,
             const PlayerModelResult& player);

// The same text for two levels exactly when one is the other with its towers reordered and its
// kinds renamed.
std::string CanonicalPuzzle(const LevelData& level);

// One header line, then per level: number (from 1), shape, and the figures.
std::string FormatTable(const std::vector<LevelData>& levels, const std::vector<LevelStats>& stats);

// Score and fewest moves over the level number, with axes, ticks and labels, as an RGBA picture
// written to a PNG file. error names the problem.
bool Plot(const std::vector<LevelStats>& stats, const std::string& path, std::string& error);

// The figures the curve's rules read.
CurveLevel ForRules(const LevelData& level, const LevelStats& stats);

// The stats command: the table of FILE on `out`, problems on `err`, and the plot when plotPath is
// set. 1 when the file has an error, a level is not winnable or the plot cannot be written.
int RunStats(const std::string& path, const std::string& plotPath, const StatsOptions& options,
             std::ostream& out, std::ostream& err);

}  // namespace LevelStatistics

}  // namespace zolvane
