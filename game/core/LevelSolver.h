#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/LevelData.h"
#include "game/core/Pair.h"

namespace zolvane {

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

enum class SolveMethod {
    // Best first (A*) over the same states, guided by a lower bound on the moves still needed (see
    // LevelSolver::LowerBound): the same verdict and fewest moves from far fewer states. One thread.
    Informed,
    // Every state, one move count after the other, up to the answer's: the reference search.
    BreadthFirst,
};

struct LevelSolverOptions {
    static constexpr int DefaultMoveLimit = 50;

    SolveMethod Method = SolveMethod::Informed;
    int MoveLimit = DefaultMoveLimit;
    // For the breadth-first search: 0 picks one thread per hardware thread, at most 8. Small
    // searches stay on the calling thread whatever this says; the results never depend on it. The
    // informed search always runs on the calling thread.
    int Threads = 0;
    // Frontier size from which one move count is searched on several threads; below it the threads
    // would mostly wait for each other.
    std::uint64_t ParallelFrontier = 16384;
    // Distinct states after which the search gives up. A state takes its towers (2 bytes each up to
    // height 4, 4 up to height 8, 8 beyond) and about 6 bytes of table.
    std::uint64_t MaxStates = 150'000'000;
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
    // Distinct states up to tower order, the start included, that the search stored. The
    // breadth-first search ends after the whole move count at which a win first appears, so its
    // figure does not depend on threads or on the order of moves; the informed search stores the
    // states it met whose bound fits the move limit, in a fixed order, so its figure is fixed too.
    std::uint64_t StatesExplored = 0;
    // With WantSolution and Winnable: (source, target) in the level's own tower indices, replayable
    // with LevelData::MoveItem; FewestMoves entries.
    std::vector<Common::Collections::Pair<int, int>> Solution;
    // Why the level is Unsupported or the search stopped.
    std::string Problem;
    // Memory held by the search tables when it ended.
    std::uint64_t MemoryBytes = 0;

    bool IsWinnable() const { return Verdict == SolveVerdict::Winnable; }
};

// How much one call of SlicedSolver::Work may do.
struct SolveSlice {
    // The slice ends once this has passed; the clock is read every few dozen expansions, never
    // before the slice's first.
    std::optional<std::chrono::steady_clock::time_point> Until;
    // States expanded at most in this slice; at least one.
    std::uint64_t MaxExpansions = std::numeric_limits<std::uint64_t>::max();
};

namespace solver_detail {
class InformedRun;
}

// Exact search over the states of a level under the model's move rule (the source has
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

    // A lower bound on the moves that win the level from this position, as the informed search
    // uses it; 0 exactly when it is won. For levels FindUnsupported accepts; -1 when some kind's
    // hoops cannot fill whole towers (no win exists).
    static int LowerBound(const LevelData& level);

    const LevelSolverOptions& Options() const { return _options; }

private:
    LevelSolverOptions _options;
};

// LevelSolver::Solve held between calls, for a caller that can spare only a slice of time at once
// (a frame on a thread that must not block). Each Work call searches for one slice and then has the
// result or needs another call; the result is exactly Solve's for the same level and options (verdict,
// fewest moves, states explored, solution), however the work was sliced. Cancel and Deadline end
// it with Stopped as in Solve, and are also looked at when a slice resumes the search. The informed
// search resumes where its last slice ended; the breadth-first one runs whole in the first call.
class SlicedSolver {
public:
    // Keeps its own copy of the level.
    SlicedSolver(const LevelData& level, LevelSolverOptions options);
    ~SlicedSolver();
    SlicedSolver(const SlicedSolver&) = delete;
    SlicedSolver& operator=(const SlicedSolver&) = delete;

    // True once the result is in (also when it already was: nothing more is searched).
    bool Work(const SolveSlice& slice);
    bool IsDone() const { return _result.has_value(); }
    // Once IsDone.
    const LevelSolveResult& Result() const { return *_result; }
    // States the informed search has expanded so far.
    std::uint64_t Expansions() const { return _expansions; }

private:
    LevelData _level;
    LevelSolverOptions _options;
    std::unique_ptr<solver_detail::InformedRun> _informed;
    std::optional<LevelSolveResult> _result;
    std::uint64_t _expansions = 0;
};

}  // namespace zolvane
