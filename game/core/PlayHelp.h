#pragma once

// The solver searches behind the player's help: the hint (the first move of a shortest win from the
// position on the board) and the rewind (the latest position of the move history from which a win
// is still possible). Both run one bounded solve at a time, so that the game can put each on its
// background runner and the tests and benchmarks can run them here.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "game/core/LevelSolver.h"
#include "game/core/MoveHistory.h"
#include "game/core/Pair.h"

namespace zolvane {

using PlayMove = Common::Collections::Pair<int, int>;

// How much one solve may take: it gives up, saying nothing, past either bound.
struct SearchBudget {
    std::uint64_t MaxStates = 1'000'000;
    float MaxSeconds = 2.0f;

    // The informed search without a move limit (a board far from won still has a hint), one thread
    // (the frame must not share the phone with more), ending by MaxSeconds from now.
    LevelSolverOptions Options(bool wantSolution) const;
};

// The first move of the shortest win a solve found (one asked for its solution); nothing when it
// found no win or the position is already won.
std::optional<PlayMove> HintMoveOf(const LevelSolveResult& result);
// The whole hint search on the calling thread.
std::optional<PlayMove> FindHint(const LevelData& position, const SearchBudget& budget);

// Looks through a move history for the latest position from which a win is still possible, newest
// first, one bounded solve per position. It starts below the newest position, which the caller
// knows to be lost, and goes down to the start. A solve that runs out of its budget proves nothing
// either way, and the search goes on below it: the position it lands on is always proven winnable.
class RewindSearch {
public:
    explicit RewindSearch(const MoveHistory& history);

    bool IsDone() const { return _done; }
    // The moves of the position to solve next; -1 once the search is over.
    int NextMoves() const { return _done ? -1 : _next; }
    // The position to solve next (the start when the search is over).
    LevelData NextPosition() const { return _history.PositionAfter(std::max(_next, 0)); }
    // The answer for NextPosition.
    void Take(const LevelSolveResult& result);
    // Ends the search where it stands, with nothing proven beyond what it found.
    void GiveUp() { _done = true; }

    // The moves to keep: the newest position proven winnable. Nothing when the search is not over,
    // or no position was proven winnable.
    std::optional<int> Found() const { return _found; }
    int Solves() const { return _solves; }

private:
    MoveHistory _history;
    int _next = -1;
    bool _done = false;
    std::optional<int> _found;
    int _solves = 0;
};

// The whole rewind search on the calling thread: the moves to keep, as RewindSearch::Found.
std::optional<int> FindLastWinnable(const MoveHistory& history, const SearchBudget& budget);

}  // namespace zolvane
