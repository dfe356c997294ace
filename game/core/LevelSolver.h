#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/LevelData.h"
#include "game/core/Pair.h"

enum class SolveVerdict {
    // A win state lies within the move limit; FewestMoves holds the distance.
    Winnable,
    // No win state within the move limit (or none at all).
    NotWinnable,
    // The level lies outside what the solver can represent (see Problem).
    Unsupported,
    // The search met MaxStates before it could decide; nothing is known.
    StateLimitReached,
    // The search was called off (Cancel) or passed its Deadline before it could decide; nothing is
    // known.
    Stopped,
};

struct LevelSolverOptions {
    static constexpr int DefaultMoveLimit = 50;

    int MoveLimit = DefaultMoveLimit;
    // 0 picks one thread per hardware thread, at most 8. Small searches stay on the calling thread
    // whatever this says; the results never depend on it.
    int Threads = 0;
    // Frontier size from which one move count is searched on several threads; below it the threads
    // would mostly wait for each other.
    uint64_t ParallelFrontier = 16384;
    // Distinct states after which the search gives up. A state takes its towers (2 bytes each up to
    // height 4, 4 up to height 8, 8 beyond) and about 6 bytes of table.
    uint64_t MaxStates = 150'000'000;
    // Also find the moves of one shortest solution.
    bool WantSolution = false;
    // Looked at between batches of states, so that a search on a worker thread can be called off
    // at once or kept to a time budget; either ends it with Stopped.
    const std::atomic<bool>* Cancel = nullptr;
    std::optional<std::chrono::steady_clock::time_point> Deadline;
};

struct LevelSolveResult {
    SolveVerdict Verdict = SolveVerdict::Unsupported;
    // Fewest moves to a win state when Winnable, else -1.
    int FewestMoves = -1;
    // Distinct states up to tower order, the start included, when the search ended. A search ends
    // after the whole move count at which a win first appears, so the figure does not depend on
    // threads or on the order of moves.
    uint64_t StatesExplored = 0;
    // With WantSolution and Winnable: (source, target) in the level's own tower indices, replayable
    // with LevelData::MoveItem; FewestMoves entries.
    std::vector<Common::Collections::Pair<int, int>> Solution;
    // Why the level is Unsupported or the search stopped.
    std::string Problem;
    // Memory held by the search tables when it ended.
    uint64_t MemoryBytes = 0;

    bool IsWinnable() const { return Verdict == SolveVerdict::Winnable; }
};

// Exact breadth-first search over the states of a level under the model's move rule (the source has
// a top hoop; the target is empty, or shows the same kind and has room).
//
// States are told apart exactly, also when kinds reach 10 and digit-string keys would merge distinct
// states. Towers of equal content are interchangeable: states are kept with their towers sorted, so
// one state stands for every order of its towers. Neither the verdict nor the fewest moves depends
// on the order of towers.
class LevelSolver {
public:
    static constexpr int MaxTowers = 32;
    static constexpr int MaxHeight = 15;
    static constexpr int MaxKinds = 15;

    LevelSolver() = default;
    explicit LevelSolver(LevelSolverOptions options) : _options(options) {}

    LevelSolveResult Solve(const LevelData& level) const;

    // Why Solve cannot take this level (unequal towers, a hoop above an empty slot, a negative slot,
    // too many towers, slots or distinct kinds), or nothing.
    static std::optional<std::string> FindUnsupported(const LevelData& level);

    const LevelSolverOptions& Options() const { return _options; }

private:
    LevelSolverOptions _options;
};
