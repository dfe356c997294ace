// The move history and the searches behind the hint and the rewind, checked against the
// breadth-first search: a hint is a move after which a win is exactly one move nearer, and the
// rewind lands on the newest winnable position of a history, with every position after it lost.

#include "game/core/PlayHelp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/core/LevelWinnableChecker.h"
#include "game/core/MoveHistory.h"

using namespace zolvane;

namespace {

using Towers = std::vector<std::vector<std::int32_t>>;

LevelSolveResult Reference(const LevelData& position) {
    LevelSolverOptions options;
    options.Method = SolveMethod::BreadthFirst;
    options.MoveLimit = 200;
    options.Threads = 1;
    return LevelSolver(options).Solve(position);
}

// A seeded walk of legal moves from the start, `length` moves or until none is left.
MoveHistory RandomHistory(const LevelData& start, unsigned seed, int length) {
    MoveHistory history(start.Copy());
    std::mt19937 random(seed);
    LevelData position = start.Copy();
    for (int i = 0; i < length; ++i) {
        const auto moves = LevelWinnableChecker::FindPossibleMoves(position);
        if (moves.empty() || position.IsLevelInWinState()) {
            break;
        }
        const auto [source, target] =
            moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)];
        const PlayedMove move{.Source = source, .Target = target, .LockedTarget = false};
        ApplyPlayedMove(position, move);
        history.Record(move);
    }
    return history;
}

// Small shipped levels and mid-game positions of them: within reach of the breadth-first search.
const std::vector<Towers> Levels = {
    {{1, 1, 2}, {2, 2, 0}, {1, 0, 0}},
    {{2, 1, 1, 2}, {2, 3, 2, 1}, {1, 3, 3, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {{3, 1, 3, 2}, {4, 2, 4, 4}, {3, 1, 2, 1}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {0, 0, 0}, {0, 0, 0}},
    {{3, 2, 0}, {3, 1, 0}, {3, 1, 2}, {1, 2, 0}},
    {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}},
};

TEST(MoveHistoryTest, ReplaysRecordsAndTakesBack) {
    const LevelData start = LevelData::FromTowers({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}});
    MoveHistory history(start.Copy());
    EXPECT_TRUE(history.IsEmpty());
    EXPECT_FALSE(history.TakeBack());

    history.Record({.Source = 0, .Target = 1, .LockedTarget = true});
    history.Record({.Source = 2, .Target = 0, .LockedTarget = true});
    EXPECT_EQ(history.PositionAfter(0), start);
    EXPECT_EQ(history.PositionAfter(1).Towers, (Towers{{1, 1, 0}, {2, 2, 2}, {1, 0, 0}}));
    EXPECT_EQ(history.Current().Towers, (Towers{{1, 1, 1}, {2, 2, 2}, {0, 0, 0}}));
    EXPECT_TRUE(history.Current().IsLevelInWinState());
    // Out of range counts clamp to the start and the newest position.
    EXPECT_EQ(history.PositionAfter(-3), start);
    EXPECT_EQ(history.PositionAfter(9), history.Current());

    const auto undone = history.TakeBack();
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, (PlayedMove{.Source = 2, .Target = 0, .LockedTarget = true}));
    EXPECT_EQ(history.Size(), 1);
    EXPECT_EQ(history.Current(), history.PositionAfter(1));
    // A move taken back still counts among the moves made.
    history.Record({.Source = 2, .Target = 0, .LockedTarget = true});
    EXPECT_EQ(history.MovesMade(), 3);
    EXPECT_TRUE(history.Current().IsLevelInWinState());
}

TEST(MoveHistoryTest, AppliesMovesAsTheBoardCarriedThemOut) {
    struct Case {
        const char* Name;
        PlayedMove Move;
        bool Applied;
        Towers After;
    };
    const Towers start = {{1, 2, 0}, {1, 1, 1}, {0, 0, 0}};
    const std::vector<Case> cases = {
        {"onto an empty tower", {0, 2, false}, true, {{1, 0, 0}, {1, 1, 1}, {2, 0, 0}}},
        // The board without the type check lets any hoop onto a tower with room.
        {"onto another kind", {1, 0, false}, true, {{1, 2, 1}, {1, 1, 0}, {0, 0, 0}}},
        {"from an empty tower", {2, 0, false}, false, start},
        {"onto a full tower", {0, 1, false}, false, start},
        {"onto itself", {0, 0, false}, false, start},
        {"onto a tower that is not there", {0, 7, false}, false, start},
    };
    for (const Case& c : cases) {
        LevelData position = LevelData::FromTowers(start);
        EXPECT_EQ(ApplyPlayedMove(position, c.Move), c.Applied) << c.Name;
        EXPECT_EQ(position.Towers, c.After) << c.Name;
    }
}

// The hint's move must start a shortest win: after it the breadth-first search finds a win exactly
// one move nearer. Shortest wins are often not unique, so the move itself is not compared.
TEST(HintTest, IsTheFirstMoveOfAShortestWin) {
    const SearchBudget budget{.MaxStates = 5'000'000, .MaxSeconds = 60.0f};
    int hinted = 0;
    int refused = 0;
    for (std::size_t level = 0; level < Levels.size(); ++level) {
        for (unsigned seed = 0; seed < 6; ++seed) {
            const MoveHistory walk = RandomHistory(LevelData::FromTowers(Levels[level]), seed, 2 * seed);
            const LevelData position = walk.Current();
            const std::string name = "level " + std::to_string(level) + ", seed " + std::to_string(seed);
            const LevelSolveResult reference = Reference(position);
            const auto hint = FindHint(position, budget);
            if (!reference.IsWinnable() || reference.FewestMoves == 0) {
                EXPECT_FALSE(hint) << name << ": a hint where no move is needed or no win exists";
                ++refused;
                continue;
            }
            ASSERT_TRUE(hint) << name;
            LevelData after = position.Copy();
            ASSERT_TRUE(after.MoveItem(hint->first, hint->second))
                << name << ": the hint " << hint->first << " -> " << hint->second << " is not a legal move";
            EXPECT_EQ(Reference(after).FewestMoves, reference.FewestMoves - 1) << name;
            ++hinted;
        }
    }
    // The table must reach both kinds of position, or it tests less than it says.
    EXPECT_GT(hinted, 10);
    EXPECT_GT(refused, 0);
}

TEST(HintTest, SaysNothingWhenTheSearchRunsOutOfItsBudget) {
    const LevelData position = LevelData::FromTowers(
        {{3, 1, 3, 2}, {4, 2, 4, 4}, {3, 1, 2, 1}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_FALSE(FindHint(position, {.MaxStates = 2, .MaxSeconds = 60.0f}));
    EXPECT_FALSE(FindHint(position, {.MaxStates = 5'000'000, .MaxSeconds = 0.0f}));
    EXPECT_TRUE(FindHint(position, {.MaxStates = 5'000'000, .MaxSeconds = 60.0f}));
}

// Histories of seeded random play, many of them lost somewhere along the way: the rewind keeps the
// newest winnable position, and every position after it is lost.
TEST(RewindTest, LandsOnTheNewestWinnablePosition) {
    const SearchBudget budget{.MaxStates = 5'000'000, .MaxSeconds = 60.0f};
    int lost = 0;
    for (std::size_t level = 0; level < Levels.size(); ++level) {
        for (unsigned seed = 0; seed < 8; ++seed) {
            const MoveHistory history = RandomHistory(LevelData::FromTowers(Levels[level]), 100 + seed, 14);
            const std::string name = "level " + std::to_string(level) + ", seed " + std::to_string(seed);
            RewindSearch search(history);
            while (!search.IsDone()) {
                search.Take(LevelSolver(budget.Options(false)).Solve(search.NextPosition()));
            }
            const auto keep = search.Found();
            EXPECT_EQ(keep, FindLastWinnable(history, budget)) << name;
            if (keep) {
                EXPECT_TRUE(Reference(history.PositionAfter(*keep)).IsWinnable()) << name;
                // Newest first: one solve per position from the one below the newest down to it.
                EXPECT_EQ(search.Solves(), history.Size() - *keep) << name;
            }
            for (int k = keep.value_or(-1) + 1; k < history.Size(); ++k) {
                EXPECT_FALSE(Reference(history.PositionAfter(k)).IsWinnable())
                    << name << ": position " << k << " is winnable but lies after the rewind's";
            }
            lost += Reference(history.Current()).IsWinnable() ? 0 : 1;
        }
    }
    EXPECT_GT(lost, 5);
}

TEST(RewindTest, ProvesNothingBeyondItsBudgetAndNeedsAHistory) {
    const LevelData start =
        LevelData::FromTowers({{2, 1, 1, 2}, {2, 3, 2, 1}, {1, 3, 3, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    const MoveHistory history = RandomHistory(start, 7, 10);
    ASSERT_EQ(history.Size(), 10);
    // No solve decides anything in two states, so nothing is proven winnable, not even the start.
    EXPECT_FALSE(FindLastWinnable(history, {.MaxStates = 2, .MaxSeconds = 60.0f}));
    // With nothing before the newest position there is nothing to search.
    RewindSearch empty{MoveHistory(start.Copy())};
    EXPECT_TRUE(empty.IsDone());
    EXPECT_FALSE(empty.Found());
    EXPECT_EQ(empty.NextMoves(), -1);
}

}  // namespace
