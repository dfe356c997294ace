/*
 * Turns a state and time budget into solver options and runs solves with them, for a hint or for
 * stepping back through a history. The rewind loop alternates NextPosition and Take until the
 * search is done.
 */
#include "game/core/PlayHelp.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace zolvane {

LevelSolverOptions SearchBudget::Options(bool wantSolution) const {
    LevelSolverOptions options;
    options.Method = SolveMethod::Informed;
    options.MoveLimit = std::numeric_limits<int>::max();
    options.Threads = 1;
    options.MaxStates = MaxStates;
    options.WantSolution = wantSolution;
    // The deadline is a fixed point counted from this call, so options are built anew for each
    // solve; a negative MaxSeconds counts as 0.
    options.Deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<float>(std::max(0.0f, MaxSeconds)));
    return options;
}

std::optional<PlayMove> HintMoveOf(const LevelSolveResult& result) {
    if (!result.IsWinnable() || result.Solution.empty()) {
        return std::nullopt;
    }
    return result.Solution.front();
}

std::optional<PlayMove> FindHint(const LevelData& position, const SearchBudget& budget) {
    return HintMoveOf(LevelSolver(budget.Options(true)).Solve(position));
}

// With 5 moves played the first candidate is the position after 4; with none the index is -1 and
// the search is over at once.
RewindSearch::RewindSearch(const MoveHistory& history) : _history(history), _next(history.Size() - 1) {
    _done = _next < 0;
}

void RewindSearch::Take(const LevelSolveResult& result) {
    // An answer that arrives after GiveUp is dropped.
    if (_done) {
        return;
    }
    ++_solves;
    // Every position before a winnable one is winnable too (its own moves lead there), so the
    // newest winnable position ends the search.
    if (result.IsWinnable()) {
        _found = _next;
        _done = true;
        return;
    }
    --_next;
    _done = _next < 0;
}

std::optional<int> FindLastWinnable(const MoveHistory& history, const SearchBudget& budget) {
    RewindSearch search(history);
    while (!search.IsDone()) {
        search.Take(LevelSolver(budget.Options(false)).Solve(search.NextPosition()));
    }
    return search.Found();
}

}  // namespace zolvane
