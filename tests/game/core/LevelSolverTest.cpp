/*
 * Checks the level solver against slower, plainer searches on levels that are written out or dealt
 * from fixed seeds. ReferenceSearch, or the solver's own breadth-first method, supplies verdict,
 * fewest moves and state count, and the informed method must reach the same verdict and move
 * count, though it may explore fewer states. Solutions are replayed move by move on the level's
 * own towers. Other tests cover limits, threads, stopping, refused input and the lower bound. A
 * Dealer's levels depend on the draws made before them, so adding or reordering a deal changes
 * those that follow.
 */
#include "game/core/LevelSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "game/core/LevelWinnableChecker.h"

using namespace zolvane;

namespace {

using Towers = std::vector<std::vector<std::int32_t>>;

LevelSolverOptions BreadthFirst() {
    LevelSolverOptions options;
    options.Method = SolveMethod::BreadthFirst;
    return options;
}

// The defaults describe a level that cannot be won; -1 for the moves is also what the solver
// reports then, so the two can be compared directly.
struct Reference {
    bool Winnable = false;
    int FewestMoves = -1;
    // Distinct states up to tower order once the search ends, counted like the solver counts.
    std::uint64_t States = 0;
};

// The obvious search: whole LevelData copies, every move of MoveItem, a std::set of sorted tower
// lists. Slow, but nothing in it can merge two states or lose one.
Reference ReferenceSearch(const LevelData& level, int limit) {
    // A level already won takes no move and counts as one state, whatever the limit.
    if (level.IsLevelInWinState()) {
        return {true, 0, 1};
    }
    // Sorting makes states that differ just in the order of their towers one key. The numbers are
    // compared whole, so {1, 11} and {11, 1} stay apart.
    auto key = [](const LevelData& state) {
        Towers towers = state.Towers;
        std::sort(towers.begin(), towers.end());
        return towers;
    };
    std::set<Towers> seen{key(level)};
    std::vector<LevelData> frontier{level};
    const int count = static_cast<int>(level.Towers.size());
    // Round number moves expands the states first reached in moves - 1 moves, so the first round
    // with a win gives the fewest. A limit of 0 or less skips the loop and leaves the start as the
    // one state counted.
    for (int moves = 1; moves <= limit && !frontier.empty(); ++moves) {
        std::vector<LevelData> next;
        bool won = false;
        for (const LevelData& state : frontier) {
            for (int from = 0; from < count; ++from) {
                for (int to = 0; to < count; ++to) {
                    LevelData copy = state.Copy();
                    // The order of the tests matters: MoveItem changes the copy, and the insert
                    // records it, so it may run only after a legal move. An insert that finds its
                    // key already there drops the duplicate.
                    if (from == to || !copy.MoveItem(from, to) || !seen.insert(key(copy)).second) {
                        continue;
                    }
                    // The round is finished even after a win. The state count then covers the
                    // whole last move count and does not depend on the order in which moves are
                    // tried.
                    won = won || copy.IsLevelInWinState();
                    next.push_back(std::move(copy));
                }
            }
        }
        if (won) {
            return {true, moves, seen.size()};
        }
        // The next frontier holds new states alone, so on a lost level it runs empty and the loop
        // ends before the limit.
        frontier = std::move(next);
    }
    return {false, -1, seen.size()};
}

// True when the hoops of each kind number a multiple of the tower height, which a win needs. In
// {1,1,2}, {2,2,0}, {1,0,0} both kinds have 3 hoops for height 3, so it holds; a lone hoop of a
// kind makes it false. The level needs at least one tower with at least one slot, as the first
// tower's height is the divisor. Without hoops the result is true.
bool EveryKindFillsTowers(const LevelData& level) {
    std::vector<std::int32_t> hoops;
    for (const auto& tower : level.Towers) {
        for (const std::int32_t v : tower) {
            if (v != 0) {
                hoops.push_back(v);
            }
        }
    }
    const auto height = static_cast<long>(level.Towers.front().size());
    return std::all_of(hoops.begin(), hoops.end(), [&](std::int32_t kind) {
        return std::count(hoops.begin(), hoops.end(), kind) % height == 0;
    });
}

// Seeded deals of small levels. Kinds are spread over the non-empty towers, so some deals fill
// every kind's towers and some cannot be won at all.
class Dealer {
public:
    explicit Dealer(std::uint64_t seed) : _state(seed) {}

    // Returns 0 to bound - 1 and moves the state on by one step; bound must be above 0. Unsigned
    // overflow wraps by definition, so a seed gives the same draws on each platform. The shift
    // keeps the upper 31 bits, since the low bits of such a generator repeat after short periods.
    int Below(int bound) {
        _state = _state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((_state >> 33) % static_cast<std::uint64_t>(bound));
    }

    // Collects the hoops, shuffles them and deals them in turn to the towers before the empty
    // ones, which come last. The hoops must fit: towers has to exceed empty, and kinds may not
    // exceed towers - empty, or a slot index could run past the height. Kinds are numbered upwards
    // from firstKind.
    LevelData Deal(int towers, int height, int kinds, int empty, std::int32_t firstKind = 1,
                   bool ragged = false) {
        std::vector<std::int32_t> hoops;
        for (int k = 0; k < kinds; ++k) {
            // A ragged deal gives a kind 1 to height hoops, so it may by chance still fill its
            // tower. The extra draw is made for ragged deals alone.
            const int count = ragged ? 1 + Below(height) : height;
            hoops.insert(hoops.end(), static_cast<size_t>(count), firstKind + k);
        }
        // A Fisher-Yates shuffle from the back: the last open place swaps with one at or before
        // it, itself included.
        for (size_t i = hoops.size(); i > 1; --i) {
            std::swap(hoops[i - 1], hoops[static_cast<size_t>(Below(static_cast<int>(i)))]);
        }
        Towers data(static_cast<size_t>(towers), std::vector<std::int32_t>(static_cast<size_t>(height), 0));
        const int filled = towers - empty;
        for (size_t i = 0; i < hoops.size(); ++i) {
            // Round robin from the bottom slot up, so no hoop ends above a gap. With 3 filled
            // towers hoop 7 goes to tower 7 % 3 = 1, slot 7 / 3 = 2. Fewer kinds than filled
            // towers leave free slots on top.
            data[i % static_cast<size_t>(filled)][i / static_cast<size_t>(filled)] = hoops[i];
        }
        return LevelData::FromTowers(std::move(data));
    }

private:
    std::uint64_t _state;
};

std::vector<LevelData> SmallDeals() {
    std::vector<LevelData> levels;
    Dealer dealer(20240611);
    for (int i = 0; i < 40; ++i) {
        // The draws are separate statements because C++ does not fix the order in which function
        // arguments are evaluated; as arguments they could deal other levels under another
        // compiler.
        const int kinds = 1 + dealer.Below(3);
        const int empty = 1 + dealer.Below(2);
        const int height = 2 + dealer.Below(3);
        // The filled towers number kinds or kinds + 1, so the hoops fit, and in the second case
        // some slots above them stay free.
        levels.push_back(dealer.Deal(kinds + empty + dealer.Below(2), height, kinds, empty));
    }
    for (int i = 0; i < 10; ++i) {
        // Three filled towers take the two or three kinds. The first kind is passed as its default
        // 1 only to reach the ragged flag behind it.
        levels.push_back(dealer.Deal(4, 3, 2 + dealer.Below(2), 1, 1, /*ragged=*/true));
    }
    return levels;
}

TEST(LevelSolverTest, AgreesWithTheCheckerAndAReferenceSearchOnSmallLevels) {
    std::vector<LevelData> levels = {
        LevelData::FromTowers({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}),
        LevelData::FromTowers({{1, 2}, {2, 1}}),  // no move at all
        LevelData::FromTowers({{1, 2}, {2, 1}, {0, 0}}),
        LevelData::FromTowers({{1, 1, 0}, {1, 0, 0}, {2, 0, 0}}),  // kind 2 can never fill a tower
        LevelData::FromTowers({{1, 2, 1, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}}),
        LevelData::FromTowers({{3, 1, 2}, {1, 2, 3}, {2, 3, 1}, {0, 0, 0}}),
    };
    const auto deals = SmallDeals();
    levels.insert(levels.end(), deals.begin(), deals.end());

    const LevelSolver solver(BreadthFirst());
    const LevelSolver informed;
    int checked = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i) + ": " + levels[i].GetCurrentStateHash());
        const Reference reference = ReferenceSearch(levels[i], LevelSolverOptions::DefaultMoveLimit);
        const LevelSolveResult result = solver.Solve(levels[i]);
        const LevelSolveResult guided = informed.Solve(levels[i]);
        EXPECT_EQ(guided.Verdict, result.Verdict);
        EXPECT_EQ(guided.FewestMoves, reference.FewestMoves);
        // The informed search may leave out states it can rule out, so its count has the
        // reference's as an upper bound and not as its value.
        EXPECT_LE(guided.StatesExplored, reference.States);
        // The checker keeps states in tower order in a list, so it grows quadratic fast.
        if (reference.States <= 150) {
            ++checked;
            EXPECT_EQ(result.IsWinnable(), LevelWinnableChecker::Check(levels[i]));
        }
        EXPECT_EQ(result.IsWinnable(), reference.Winnable);
        EXPECT_EQ(result.FewestMoves, reference.FewestMoves);
        // A kind that does not fill whole towers makes the level lost from the start, and there
        // the solver's state count is not held to that of a full search.
        if (EveryKindFillsTowers(levels[i])) {
            EXPECT_EQ(result.StatesExplored, reference.States);
        }
    }
    // The size gate above could quietly skip the checker comparison, so a minimum of 40 compared
    // levels is required.
    EXPECT_GE(checked, 40);
}

// Every kind count takes its own digit packing, and ten or more kinds are where key strings fail.
TEST(LevelSolverTest, CountsExactStatesForEveryNumberOfKinds) {
    Dealer dealer(77);
    const LevelSolver solver(BreadthFirst());
    for (int kinds = 2; kinds <= LevelSolver::MaxKinds; ++kinds) {
        for (const int height : {2, 3}) {
            // The kind numbers end at 19 for each count: two kinds are 18 and 19. Such numbers do
            // not fit a slot of 4 bits as they are, so the solver has to map them to smaller ones.
            // One empty tower keeps the reference search small.
            const LevelData level = dealer.Deal(kinds + 1, height, kinds, 1, /*firstKind=*/20 - kinds);
            SCOPED_TRACE(std::to_string(kinds) + " kinds, height " + std::to_string(height));
            const Reference reference = ReferenceSearch(level, LevelSolverOptions::DefaultMoveLimit);
            const LevelSolveResult result = solver.Solve(level);
            EXPECT_EQ(result.FewestMoves, reference.FewestMoves);
            EXPECT_EQ(result.StatesExplored, reference.States);
            EXPECT_EQ(LevelSolver().Solve(level).FewestMoves, reference.FewestMoves);
        }
    }
}

TEST(LevelSolverTest, TellsApartStatesWhoseDigitKeysCoincide) {
    // [11,1,...] and [1,11,...] write the same digits, so the key-based checker merges states on
    // the way and loses every solution; the exact search finds one.
    const LevelData level = LevelData::FromTowers({{11, 1, 1, 11}, {11, 1, 11, 1}, {0, 0, 0, 0}});
    const Reference reference = ReferenceSearch(level, LevelSolverOptions::DefaultMoveLimit);
    // The reference must find a win first; otherwise the checker's two refusals below would be
    // right answers and show nothing.
    ASSERT_TRUE(reference.Winnable);
    EXPECT_FALSE(LevelWinnableChecker::Check(level));
    EXPECT_FALSE(LevelWinnableChecker::CheckDepthRandom(level));

    for (const SolveMethod method : {SolveMethod::BreadthFirst, SolveMethod::Informed}) {
        LevelSolverOptions options;
        options.Method = method;
        options.WantSolution = true;
        const LevelSolveResult result = LevelSolver(options).Solve(level);
        ASSERT_TRUE(result.IsWinnable());
        EXPECT_EQ(result.FewestMoves, reference.FewestMoves);
        // Only the breadth-first method promises the reference's exact state count.
        if (method == SolveMethod::BreadthFirst) {
            EXPECT_EQ(result.StatesExplored, reference.States);
        }
        EXPECT_EQ(static_cast<int>(result.Solution.size()), reference.FewestMoves);
    }
}

TEST(LevelSolverTest, IgnoresTheOrderOfTowers) {
    Dealer dealer(5);
    // The three deals draw from one dealer within a single statement, which is well defined
    // because a braced list is evaluated from left to right.
    std::vector<LevelData> levels = {dealer.Deal(7, 4, 5, 2), dealer.Deal(6, 5, 4, 2, 9),
                                     dealer.Deal(9, 3, 7, 2, 4)};
    for (const SolveMethod method : {SolveMethod::BreadthFirst, SolveMethod::Informed}) {
        LevelSolverOptions options;
        options.Method = method;
        const LevelSolver solver(options);
        for (const LevelData& level : levels) {
            const LevelSolveResult expected = solver.Solve(level);
            std::vector<size_t> order(level.Towers.size());
            std::iota(order.begin(), order.end(), size_t{0});
            for (int round = 0; round < 3; ++round) {
                // The order carries over from round to round. The swap after the rotation makes it
                // more than a rotation: six towers 0 1 2 3 4 5 become 1 2 3 4 5 0 and then 4 2 3 1
                // 5 0 in the first round.
                std::rotate(order.begin(), order.begin() + 1 + round, order.end());
                std::swap(order[0], order[order.size() / 2]);
                LevelData permuted;
                for (const size_t i : order) {
                    permuted.Towers.push_back(level.Towers[i]);
                }
                const LevelSolveResult result = solver.Solve(permuted);
                EXPECT_EQ(result.Verdict, expected.Verdict);
                EXPECT_EQ(result.FewestMoves, expected.FewestMoves);
                EXPECT_EQ(result.StatesExplored, expected.StatesExplored);
            }
        }
    }
}

// Plays the solution on a copy of the level as given, not on sorted towers, so indices that refer
// to another order fail here. An ASSERT leaves just this helper; the calling test goes on.
void ExpectSolutionReplays(const LevelData& level, const LevelSolveResult& result) {
    ASSERT_TRUE(result.IsWinnable());
    ASSERT_EQ(static_cast<int>(result.Solution.size()), result.FewestMoves);
    LevelData state = level.Copy();
    for (size_t i = 0; i < result.Solution.size(); ++i) {
        // A win before the last move would mean that the solution is not the shortest.
        EXPECT_FALSE(state.IsLevelInWinState()) << "won before move " << i;
        const auto [from, to] = result.Solution[i];
        // A refused move ends the replay, since the moves after it were meant for another state.
        ASSERT_TRUE(state.MoveItem(from, to)) << "move " << i << ": " << from << " -> " << to;
    }
    EXPECT_TRUE(state.IsLevelInWinState());
}

TEST(LevelSolverTest, ShortestSolutionReplaysOnTheLevelsOwnTowers) {
    Dealer dealer(11);
    // Equal towers and empty towers in mixed places, where sorted indices would differ from the
    // level's own.
    std::vector<LevelData> levels = {
        LevelData::FromTowers({{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {0, 0, 0}}),
        LevelData::FromTowers({{2, 1, 0}, {2, 1, 0}, {0, 0, 0}, {1, 2, 0}}),
        dealer.Deal(8, 4, 6, 2),
        dealer.Deal(10, 3, 8, 2, 7),
        LevelData::FromTowers({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}),
    };
    LevelSolverOptions options;
    options.WantSolution = true;
    options.Method = SolveMethod::BreadthFirst;
    const LevelSolver solver(options);
    options.Method = SolveMethod::Informed;
    const LevelSolver informed(options);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const LevelSolveResult reference = solver.Solve(levels[i]);
        // The breadth-first result is replayed before its move count serves as the measure for the
        // informed one.
        ExpectSolutionReplays(levels[i], reference);
        const LevelSolveResult guided = informed.Solve(levels[i]);
        ExpectSolutionReplays(levels[i], guided);
        EXPECT_EQ(guided.FewestMoves, reference.FewestMoves);
    }
}

// A tower is one integer of 4 bits a slot, 16, 32 or 64 bits wide by height; the top slot of a
// tall tower sits at the far end of its word, where a wrong shift loses it.
TEST(LevelSolverTest, EveryTowerHeightMatchesTheReferenceSearch) {
    struct Case {
        int Height;
        // Hoops of the other kind on top of each of the two mixed towers.
        int Swapped;
    };
    // The heights sit at the edges of the word sizes: 4 slots take 16 bits and 5 take 20, 8 take
    // 32 and 9 take 36, and 15 take 60.
    const Case cases[] = {{2, 1}, {4, 1}, {4, 2}, {5, 2}, {8, 2}, {9, 1}, {9, 3}, {12, 2}, {15, 2}, {15, 3}};
    LevelSolverOptions options = BreadthFirst();
    options.WantSolution = true;
    const LevelSolver solver(options);
    options.Method = SolveMethod::Informed;
    const LevelSolver informed(options);
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.Height) + ", " + std::to_string(c.Swapped) + " swapped");
        const auto size = static_cast<size_t>(c.Height);
        Towers towers(3, std::vector<std::int32_t>(size, 0));
        for (size_t slot = 0; slot < size; ++slot) {
            // The top slots trade kinds between the two towers. Height 4 with 1 swapped gives
            // {3,3,3,7} and {7,7,7,3}, with the third tower empty, so both kinds keep exactly one
            // tower's worth of hoops.
            const bool swapped = slot >= size - static_cast<size_t>(c.Swapped);
            towers[0][slot] = swapped ? 7 : 3;
            towers[1][slot] = swapped ? 3 : 7;
        }
        const LevelData level = LevelData::FromTowers(towers);
        const Reference reference = ReferenceSearch(level, LevelSolverOptions::DefaultMoveLimit);
        ASSERT_TRUE(reference.Winnable);
        const LevelSolveResult result = solver.Solve(level);
        EXPECT_EQ(result.FewestMoves, reference.FewestMoves);
        EXPECT_EQ(result.StatesExplored, reference.States);
        ExpectSolutionReplays(level, result);
        const LevelSolveResult guided = informed.Solve(level);
        EXPECT_EQ(guided.FewestMoves, reference.FewestMoves);
        ExpectSolutionReplays(level, guided);
    }
}

TEST(LevelSolverTest, ThreadsChangeNothingInTheResult) {
    Dealer dealer(3);
    std::vector<LevelData> levels = {dealer.Deal(8, 4, 5, 3), dealer.Deal(10, 4, 8, 2),
                                     dealer.Deal(5, 3, 3, 1, 1, /*ragged=*/true)};
    for (const SolveMethod method : {SolveMethod::BreadthFirst, SolveMethod::Informed}) {
        LevelSolverOptions single;
        // The one-thread options are completed before they are copied, so the two runs differ in
        // nothing but the thread count and the frontier size from which threads are used.
        single.Method = method;
        single.Threads = 1;
        single.WantSolution = true;
        LevelSolverOptions several = single;
        several.Threads = 3;
        // Every move count on the threads, however small, so that the merge across threads runs.
        several.ParallelFrontier = 1;
        for (size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i) +
                         (method == SolveMethod::Informed ? ", informed" : ""));
            const LevelSolveResult one = LevelSolver(single).Solve(levels[i]);
            const LevelSolveResult three = LevelSolver(several).Solve(levels[i]);
            EXPECT_EQ(three.Verdict, one.Verdict);
            EXPECT_EQ(three.FewestMoves, one.FewestMoves);
            EXPECT_EQ(three.StatesExplored, one.StatesExplored);
            // Even the moves must be the same: where several shortest solutions exist, the choice
            // may not depend on which thread comes first.
            EXPECT_EQ(three.Solution, one.Solution);
            // The ragged deal may have no solution to replay; for it the equal results above are
            // the whole check.
            if (one.IsWinnable()) {
                ExpectSolutionReplays(levels[i], three);
            }
        }
    }
}

TEST(LevelSolverTest, MoveLimitIsInclusive) {
    const LevelData level = Dealer(8).Deal(6, 4, 4, 2);
    const Reference reference = ReferenceSearch(level, LevelSolverOptions::DefaultMoveLimit);
    ASSERT_TRUE(reference.Winnable);
    // With a fewest count above 1, the limit one below it is at least 1 and so a different case
    // from the limit of 0.
    ASSERT_GT(reference.FewestMoves, 1);

    struct Case {
        int Limit;
        SolveVerdict Verdict;
    };
    for (const Case& c : {Case{reference.FewestMoves, SolveVerdict::Winnable},
                          Case{reference.FewestMoves - 1, SolveVerdict::NotWinnable},
                          Case{0, SolveVerdict::NotWinnable}, Case{-3, SolveVerdict::NotWinnable}}) {
        SCOPED_TRACE("limit " + std::to_string(c.Limit));
        LevelSolverOptions options = BreadthFirst();
        options.MoveLimit = c.Limit;
        const LevelSolveResult result = LevelSolver(options).Solve(level);
        EXPECT_EQ(result.Verdict, c.Verdict);
        EXPECT_EQ(result.FewestMoves, c.Verdict == SolveVerdict::Winnable ? reference.FewestMoves : -1);
        // A negative limit behaves like 0, with the start as the only state. For the other limits
        // the solver must have counted the states up to that many moves.
        EXPECT_EQ(result.StatesExplored, ReferenceSearch(level, std::max(0, c.Limit)).States);
        options.Method = SolveMethod::Informed;
        const LevelSolveResult guided = LevelSolver(options).Solve(level);
        EXPECT_EQ(guided.Verdict, c.Verdict);
        EXPECT_EQ(guided.FewestMoves, result.FewestMoves);
    }
}

TEST(LevelSolverTest, ReportsWhatItCannotJudge) {
    struct Case {
        const char* Name;
        Towers Data;
    };
    // One tower more than the maximum, each with a single hoop of kind 1 and two slots, so that
    // neither height nor kinds are what is refused.
    Towers manyTowers(LevelSolver::MaxTowers + 1, {1, 0});
    Towers manyKinds;
    for (int k = 1; k <= LevelSolver::MaxKinds + 1; ++k) {
        manyKinds.push_back({k, k, 0});
    }
    // Gives kind 1 its third hoop at height 3. The level still holds one kind more than the
    // maximum.
    manyKinds.push_back({1, 0, 0});
    // One slot above the maximum height, with a single hoop at the bottom. The case below pairs it
    // with an empty tower of equal size, so it is not refused for unequal towers.
    std::vector<std::int32_t> tall(LevelSolver::MaxHeight + 1, 0);
    tall[0] = 1;
    const std::vector<Case> cases = {
        {"unequal towers", {{1, 2, 0}, {2, 1}}},
        {"hoop above an empty slot", {{1, 0, 2}, {2, 1, 0}}},
        {"negative slot", {{1, -2, 0}, {2, 1, 0}}},
        {"too tall", {tall, std::vector<std::int32_t>(tall.size(), 0)}},
        {"too many towers", manyTowers},
        {"too many kinds", manyKinds},
    };
    const LevelSolver solver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const LevelData level = LevelData::FromTowers(c.Data);
        // A level that is already won needs no search, so each case has to start unwon to put the
        // refusal to the test.
        ASSERT_FALSE(level.IsLevelInWinState());
        const LevelSolveResult result = solver.Solve(level);
        EXPECT_EQ(result.Verdict, SolveVerdict::Unsupported);
        EXPECT_FALSE(result.Problem.empty());
        // The static check must give the same text as the solve. Comparing optionals also fails
        // when the check finds nothing wrong.
        EXPECT_EQ(LevelSolver::FindUnsupported(level), std::optional<std::string>(result.Problem));
    }
}

TEST(LevelSolverTest, WonLevelsNeedNoMoveAndNoSearch) {
    // Full towers beside an empty one, a lone empty tower, and no towers at all: each counts as
    // won.
    for (const Towers& data : {Towers{{1, 1}, {0, 0}, {2, 2}}, Towers{{0, 0, 0}}, Towers{}}) {
        const LevelSolveResult result = LevelSolver().Solve(LevelData::FromTowers(data));
        EXPECT_TRUE(result.IsWinnable());
        EXPECT_EQ(result.FewestMoves, 0);
        EXPECT_EQ(result.StatesExplored, 1u);
        EXPECT_TRUE(LevelWinnableChecker::Check(LevelData::FromTowers(data)));
    }
}

TEST(LevelSolverTest, GivesUpAtTheStateLimit) {
    const LevelData level = Dealer(9).Deal(7, 4, 5, 2);
    for (const SolveMethod method : {SolveMethod::BreadthFirst, SolveMethod::Informed}) {
        LevelSolverOptions options;
        options.Method = method;
        options.MaxStates = 10;
        const LevelSolveResult result = LevelSolver(options).Solve(level);
        EXPECT_EQ(result.Verdict, SolveVerdict::StateLimitReached);
        EXPECT_EQ(result.FewestMoves, -1);
        // The count passes the limit before the search gives up, so it is above 10 and not equal
        // to it.
        EXPECT_GT(result.StatesExplored, options.MaxStates);
        // The same level with the default limit is won, which shows that the lowered limit was
        // what ended the first run.
        options.MaxStates = LevelSolverOptions{}.MaxStates;
        EXPECT_TRUE(LevelSolver(options).Solve(level).IsWinnable());
    }
}

// A search on a worker is called off by a flag or kept to a deadline; on several threads all of
// them stop at the same batch, so none waits for the others for ever.
TEST(LevelSolverTest, StopsWhenCalledOffOrPastItsDeadline) {
    const LevelData level = Dealer(9).Deal(7, 4, 5, 2);
    const LevelSolveResult free = LevelSolver().Solve(level);
    ASSERT_TRUE(free.IsWinnable());
    struct Case {
        SolveMethod Method;
        int Threads;
    };
    for (const Case c : {Case{SolveMethod::BreadthFirst, 1}, Case{SolveMethod::BreadthFirst, 3},
                         Case{SolveMethod::Informed, 1}}) {
        const bool informed = c.Method == SolveMethod::Informed;
        SCOPED_TRACE(std::to_string(c.Threads) + " threads" + (informed ? ", informed" : ""));
        LevelSolverOptions options;
        options.Method = c.Method;
        options.Threads = c.Threads;
        options.ParallelFrontier = 1;
        // An undisturbed run with the same method and threads is the measure for the state count,
        // since the methods may explore different numbers of states. The fewest moves are the same
        // for both and come from the run before the loop.
        const LevelSolveResult unstopped = LevelSolver(options).Solve(level);

        // Raised before the solve starts, so the search has to notice it without outside timing.
        std::atomic<bool> cancel = true;
        options.Cancel = &cancel;
        LevelSolveResult result = LevelSolver(options).Solve(level);
        EXPECT_EQ(result.Verdict, SolveVerdict::Stopped);
        EXPECT_EQ(result.FewestMoves, -1);

        // Lowered while options still points to it, so the next stop can come from the expired
        // deadline alone.
        cancel = false;
        options.Deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        result = LevelSolver(options).Solve(level);
        EXPECT_EQ(result.Verdict, SolveVerdict::Stopped);

        // A deadline that is not reached must leave verdict, moves and state count as they were.
        options.Deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
        result = LevelSolver(options).Solve(level);
        EXPECT_EQ(result.Verdict, SolveVerdict::Winnable);
        EXPECT_EQ(result.FewestMoves, free.FewestMoves);
        EXPECT_EQ(result.StatesExplored, unstopped.StatesExplored);

        // Raised from another thread in the middle of a search far too big to finish first: for
        // the breadth-first search 15 towers of 4, for the informed one 16 towers of 6 whose
        // fewest moves (111) it takes some 200,000 states to prove.
        Dealer bigDealer(12345);
        // The dealer has no other way to reach a later deal: three are made and dropped, and the
        // fourth is the level described above. Changing the count gives a different level, for
        // which the stated moves and states need not hold.
        for (int skipped = 0; skipped < 3; ++skipped) {
            bigDealer.Deal(16, 6, 14, 2);
        }
        const LevelData big = informed ? bigDealer.Deal(16, 6, 14, 2) : Dealer(4).Deal(15, 4, 12, 3);
        options.Deadline.reset();
        // With the deadline cleared and both limits at their largest values, the flag is what can
        // end the search early.
        options.MaxStates = std::numeric_limits<std::uint64_t>::max();
        options.MoveLimit = std::numeric_limits<int>::max();
        // The thread holds cancel by reference and is joined before the flag goes out of scope.
        // The pause lets the search get under way first, so that the state count below is above 0.
        std::thread caller([&cancel, informed] {
            std::this_thread::sleep_for(std::chrono::milliseconds(informed ? 10 : 50));
            cancel = true;
        });
        result = LevelSolver(options).Solve(big);
        caller.join();
        EXPECT_EQ(result.Verdict, SolveVerdict::Stopped);
        EXPECT_GT(result.StatesExplored, 0u);
    }
}

// The bound on every position reachable from small levels, against its true distance to a win
// (found backwards over the whole graph of positions): never above it, 0 exactly on a win, and at
// most one lower after a move, which is what lets the search take a position's first expansion as
// final.
TEST(LevelSolverTest, LowerBoundNeverExceedsTheMovesLeftOnEveryReachablePosition) {
    const std::vector<Towers> levels = {
        {{1, 2, 1}, {2, 1, 2}, {0, 0, 0}},
        {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {0, 0, 0}, {0, 0, 0}},
        {{1, 1, 2, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}},
        // Kind 1 fills two towers: two of its bottom runs may stay.
        {{1, 2, 1}, {1, 1, 2}, {2, 1, 1}, {0, 0, 0}},
        {{2, 1, 3, 1}, {3, 3, 1, 2}, {1, 2, 2, 3}, {0, 0, 0, 0}},
        // Lost: the 1s can gather, but no 2 is ever freed.
        {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}},
        {{3, 2, 0}, {3, 1, 0}, {3, 1, 2}, {1, 2, 0}},
    };
    auto key = [](Towers towers) {
        std::sort(towers.begin(), towers.end());
        return towers;
    };
    for (const Towers& start : levels) {
        SCOPED_TRACE(LevelData::FromTowers(start).GetCurrentStateHash());
        // Maps a sorted position to its number. That number is also its place in states and next,
        // so the three must grow together.
        std::map<Towers, size_t> index{{key(start), 0}};
        std::vector<Towers> states{key(start)};
        std::vector<std::vector<size_t>> next(1);
        // The list grows while it is walked, so the size is read anew on each pass and positions
        // are reached by index; a push_back could invalidate references into it.
        for (size_t i = 0; i < states.size(); ++i) {
            const LevelData state = LevelData::FromTowers(states[i]);
            const int count = static_cast<int>(state.Towers.size());
            for (int from = 0; from < count; ++from) {
                for (int to = 0; to < count; ++to) {
                    LevelData copy = state.Copy();
                    if (from == to || !copy.MoveItem(from, to)) {
                        continue;
                    }
                    // The size offered is the number a new position would get. For a known one,
                    // emplace changes nothing and returns the entry with its old number.
                    const auto [at, added] = index.emplace(key(copy.Towers), states.size());
                    if (added) {
                        states.push_back(at->first);
                        next.emplace_back();
                    }
                    // Moves to known positions are kept too, because the distances and the
                    // one-move check below need each edge and not just those that found something
                    // new.
                    next[i].push_back(at->second);
                }
            }
        }
        // Moves left to a win, by rounds of relaxation over the reversed moves.
        constexpr int Never = std::numeric_limits<int>::max();
        std::vector<int> left(states.size(), Never);
        for (size_t i = 0; i < states.size(); ++i) {
            if (LevelData::FromTowers(states[i]).IsLevelInWinState()) {
                left[i] = 0;
            }
        }
        // Repeats until a round changes nothing; a position one move from a win gets 1, the one
        // before it 2. The test against Never comes first because adding 1 to the largest int
        // would overflow. Positions that cannot reach a win keep Never.
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < states.size(); ++i) {
                for (const size_t j : next[i]) {
                    if (left[j] != Never && left[j] + 1 < left[i]) {
                        left[i] = left[j] + 1;
                        changed = true;
                    }
                }
            }
        }
        int winnable = 0;
        for (size_t i = 0; i < states.size(); ++i) {
            const LevelData state = LevelData::FromTowers(states[i]);
            const int bound = LevelSolver::LowerBound(state);
            ASSERT_GE(bound, 0);
            // Checked on lost positions as well: a bound of 0 there would claim a win.
            EXPECT_EQ(bound == 0, state.IsLevelInWinState()) << state.GetCurrentStateHash();
            if (left[i] != Never) {
                ++winnable;
                EXPECT_LE(bound, left[i]) << state.GetCurrentStateHash();
            }
            // If a position has a bound of 5, its successors must have at least 4. This is tested
            // on lost positions too, since the search may pass through them.
            for (const size_t j : next[i]) {
                EXPECT_LE(bound, LevelSolver::LowerBound(LevelData::FromTowers(states[j])) + 1)
                    << state.GetCurrentStateHash() << " -> "
                    << LevelData::FromTowers(states[j]).GetCurrentStateHash();
            }
        }
        EXPECT_GT(states.size(), 1u);
        // The first five can be won; the last two never.
        EXPECT_EQ(left[0] != Never, &start - levels.data() < 5);
    }
}

TEST(LevelSolverTest, LowerBoundCountsHoopsThatMustMove) {
    struct Case {
        const char* Name;
        Towers Data;
        // The value -1 marks a level whose hoops cannot form full towers, which is not the same as
        // a bound of 0 for a won one.
        int Bound;
    };
    // The second case by hand: two hoops lie above the bottom 1 of the first tower and must move,
    // which makes 2. Kind 1 fills one tower but has two bottom runs of one hoop, so one of them
    // must move as well, giving 3. In the fourth, kind 1 has 6 hoops for two towers of 3; two of
    // its three runs stay and the third moves its 2 hoops.
    const std::vector<Case> cases = {
        {"won", {{1, 1}, {0, 0}, {2, 2}}, 0},
        {"two above their runs", {{1, 2, 1}, {2, 2, 0}, {1, 0, 0}}, 2 + 1},
        {"two runs of one kind", {{1, 1, 0}, {1, 0, 0}, {2, 2, 2}}, 1},
        {"kind 1 fills two towers", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 2}}, 2},
        {"no set of full towers", {{1, 1, 0}, {1, 0, 0}, {2, 0, 0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LevelSolver::LowerBound(LevelData::FromTowers(c.Data)), c.Bound);
    }
}

// Random levels of every shape the game ships and more: 2 to 16 towers, heights 3 to 6, 1 to 4 empty
// towers. The breadth-first search is the reference; deals whose reference search grows too big
// for a test are dealt again with a kind fewer.
TEST(LevelSolverTest, InformedSearchMatchesBreadthFirstOnEveryShape) {
    Dealer dealer(424242);
    LevelSolverOptions reference = BreadthFirst();
    reference.Threads = 1;
    // Keeps the reference quick. A deal that passes this many states ends as StateLimitReached and
    // is dealt again below.
    reference.MaxStates = 20'000;
    const LevelSolver breadthFirst(reference);
    const LevelSolver informed;
    int compared = 0;
    int winnable = 0;
    int bounded = 0;
    std::set<std::tuple<int, int, int>> shapes;
    for (int towers = 2; towers <= 16; ++towers) {
        for (int height = 3; height <= 6; ++height) {
            for (int empty = 1; empty <= std::min(4, towers - 1); ++empty) {
                for (int round = 0; round < 3; ++round) {
                    const int filled = towers - empty;
                    // At most as many kinds as filled towers, which Deal needs for the hoops to
                    // fit, and no more than 8.
                    int kinds = 1 + dealer.Below(std::min(filled, 8));
                    const bool ragged = dealer.Below(6) == 0;
                    // Each pass deals a fresh level, as the dealer has moved on. The loop ends
                    // with the first deal whose reference search finishes, or without a comparison
                    // when even one kind is too much.
                    for (; kinds >= 1; --kinds) {
                        const LevelData level = dealer.Deal(towers, height, kinds, empty, 1, ragged);
                        const LevelSolveResult expected = breadthFirst.Solve(level);
                        if (expected.Verdict == SolveVerdict::StateLimitReached) {
                            continue;
                        }
                        SCOPED_TRACE(level.GetCurrentStateHash());
                        const LevelSolveResult got = informed.Solve(level);
                        EXPECT_EQ(got.Verdict, expected.Verdict);
                        EXPECT_EQ(got.FewestMoves, expected.FewestMoves);
                        ++compared;
                        shapes.insert({towers, height, empty});
                        // A level won from the start is left out, as it has no move to take away
                        // for the tighter limit.
                        if (expected.IsWinnable() && expected.FewestMoves > 0) {
                            ++winnable;
                            // One move short of the fewest is proved lost.
                            LevelSolverOptions tight;
                            tight.MoveLimit = expected.FewestMoves - 1;
                            EXPECT_EQ(LevelSolver(tight).Solve(level).Verdict, SolveVerdict::NotWinnable);
                            ++bounded;
                        }
                        break;
                    }
                }
            }
        }
    }
    // The minimum counts keep the test from passing on too few comparisons, since deals can be
    // skipped. At most 216 shapes with 3 rounds, or 648 deals, are compared.
    EXPECT_GE(compared, 500);
    EXPECT_GE(winnable, 200);
    EXPECT_GE(bounded, 200);
    // Every shape was compared at least once.
    EXPECT_EQ(shapes.size(), 15u * 4u * 4u - 4u * (3u + 2u + 1u));
}

// Levels at the move limit and past it, and levels that cannot be won in three ways.
TEST(LevelSolverTest, InformedSearchMatchesBreadthFirstAtTheLimitAndOnLostLevels) {
    struct Case {
        const char* Name;
        Towers Data;
        SolveVerdict Verdict;
        int FewestMoves;
    };
    // The first two rest on the default move limit, which the options below do not change: 50
    // moves are within it, 51 are not. In the third, kind 1 has 4 hoops at height 3, so one is
    // left over.
    const std::vector<Case> cases = {
        {"exactly 50 moves",
         {{2, 1, 4, 2, 6, 4},
          {3, 2, 7, 1, 3, 6},
          {7, 5, 5, 1, 1, 2},
          {2, 4, 5, 3, 1, 5},
          {6, 5, 4, 7, 3, 6},
          {7, 4, 6, 7, 3, 1},
          {2, 6, 5, 4, 3, 7},
          {0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0}},
         SolveVerdict::Winnable,
         50},
        {"exactly 51 moves",
         {{3, 6, 7, 2, 5, 3},
          {4, 2, 7, 4, 7, 3},
          {6, 1, 2, 7, 7, 5},
          {6, 3, 4, 1, 6, 1},
          {6, 7, 2, 4, 5, 6},
          {4, 3, 2, 4, 5, 1},
          {1, 5, 2, 1, 5, 3},
          {0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0}},
         SolveVerdict::NotWinnable,
         -1},
        {"a kind short of a full tower",
         {{1, 2, 1}, {2, 1, 2}, {1, 0, 0}, {0, 0, 0}},
         SolveVerdict::NotWinnable,
         -1},
        {"a dead start", {{1, 2, 1}, {2, 1, 2}}, SolveVerdict::NotWinnable, -1},
        // Moves for ever, but never a free 2.
        {"a deep trap", {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}}, SolveVerdict::NotWinnable, -1},
        {"lost in eight", {{3, 2, 0}, {3, 1, 0}, {3, 1, 2}, {1, 2, 0}}, SolveVerdict::NotWinnable, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const LevelData level = LevelData::FromTowers(c.Data);
        LevelSolverOptions options = BreadthFirst();
        options.WantSolution = true;
        const LevelSolveResult expected = LevelSolver(options).Solve(level);
        // Both methods are held to the verdict and moves written in the table, so a mistake they
        // share would still show.
        EXPECT_EQ(expected.Verdict, c.Verdict);
        EXPECT_EQ(expected.FewestMoves, c.FewestMoves);
        options.Method = SolveMethod::Informed;
        const LevelSolveResult got = LevelSolver(options).Solve(level);
        EXPECT_EQ(got.Verdict, c.Verdict);
        EXPECT_EQ(got.FewestMoves, c.FewestMoves);
        EXPECT_LE(got.StatesExplored, expected.StatesExplored);
        if (c.Verdict == SolveVerdict::Winnable) {
            ExpectSolutionReplays(level, got);
        }
    }
    // Past the limit is not lost: 51 moves win the second.
    LevelSolverOptions longer;
    longer.MoveLimit = 51;
    // Picks the 51-move level by its place in the list, so it has to stay the second entry.
    EXPECT_EQ(LevelSolver(longer).Solve(LevelData::FromTowers(cases[1].Data)).FewestMoves, 51);
}

}  // namespace
