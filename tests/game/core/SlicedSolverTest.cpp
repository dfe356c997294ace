/*
 * Checks that a search cut into slices ends in the same result as LevelSolver solving the level in
 * one call. The first two tests give each board, shipped or written out by hand, to a one-shot
 * solver and to SlicedSolver objects with equal options, and compare the results field by field.
 * The last test sets the cancel flag or lets the deadline pass between two calls of Work. Levels
 * are picked by their shipped number, so editing the level file can change what the tests prove.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "game/core/LevelFile.h"
#include "game/core/LevelSolver.h"

using namespace zolvane;

namespace {

using Move = Common::Collections::Pair<int, int>;

// The file is read once, on the first call, and the reference stays good until the program ends.
const LevelFileResult& ShippedLevels() {
    static const LevelFileResult file =
        LevelFile::ReadPath(std::string(ZOLVANE_SOURCE_ASSETS) + "/Levels.json");
    return file;
}

// Hands out a copy, so that a test may move hoops on its board without changing the shared list.
LevelData Shipped(int no) {
    for (const LevelData& level : ShippedLevels().Levels) {
        if (level.LevelNo == no) {
            return level.Copy();
        }
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so some board still
    // has to be returned.
    ADD_FAILURE() << "no shipped level " << no;
    return LevelData::FromTowers({{1}});
}

// As the hint asks: no move limit, the moves wanted.
LevelSolverOptions HintLike() {
    LevelSolverOptions options;
    options.MoveLimit = std::numeric_limits<int>::max();
    options.WantSolution = true;
    return options;
}

// States and memory are compared too, so a sliced search has to do the same work, not merely reach
// the same verdict.
void ExpectSameResult(const LevelSolveResult& got, const LevelSolveResult& expected) {
    EXPECT_EQ(got.Verdict, expected.Verdict);
    EXPECT_EQ(got.FewestMoves, expected.FewestMoves);
    EXPECT_EQ(got.StatesExplored, expected.StatesExplored);
    EXPECT_EQ(got.Solution, expected.Solution);
    EXPECT_EQ(got.MemoryBytes, expected.MemoryBytes);
    EXPECT_EQ(got.Problem, expected.Problem);
}

// Works slice after slice until the result is in; the number of slices it took.
int WorkToTheEnd(SlicedSolver& solver, const std::function<SolveSlice()>& slice) {
    // The slice is made anew for each call, so a time limit counts from the start of its own
    // slice. The cap ends the loop if the solver never finishes.
    int slices = 0;
    while (slices < 1'000'000 && !solver.Work(slice())) {
        ++slices;
    }
    // The call that finishes is not counted in the loop: done at the third call, the counter is 2
    // and 3 is returned.
    return slices + 1;
}

// The verdict is written down by hand, so two solvers that are wrong in the same way still fail.
struct LevelCase {
    const char* Name;
    LevelData Level;
    LevelSolverOptions Options;
    SolveVerdict Verdict;
};

std::vector<LevelCase> LevelCases() {
    std::vector<LevelCase> cases;
    cases.push_back({"the first level", Shipped(1), HintLike(), SolveVerdict::Winnable});
    // The shipped board whose hint costs the most states.
    cases.push_back({"level 986", Shipped(986), HintLike(), SolveVerdict::Winnable});
    // The hardest of height 6, where a tower takes a wider key.
    cases.push_back({"level 236", Shipped(236), HintLike(), SolveVerdict::Winnable});
    LevelSolverOptions short986 = HintLike();
    // One move below the fewest possible turns a winnable board into one that cannot be won within
    // the limit.
    short986.MoveLimit = LevelSolver(HintLike()).Solve(Shipped(986)).FewestMoves - 1;
    cases.push_back({"level 986 one move short", Shipped(986), short986, SolveVerdict::NotWinnable});
    // One move, tower 11's top hoop onto the empty tower 13, and no win is left: the stuck proof
    // has to run out of positions.
    LevelData trap = Shipped(983);
    EXPECT_TRUE(trap.MoveItem(11, 13));
    cases.push_back({"level 983 trapped", std::move(trap), HintLike(), SolveVerdict::NotWinnable});
    return cases;
}

TEST(SlicedSolverTest, EverySlicingGivesTheOneShotResultOnShippedLevels) {
    for (const LevelCase& c : LevelCases()) {
        SCOPED_TRACE(c.Name);
        const LevelSolveResult expected = LevelSolver(c.Options).Solve(c.Level);
        ASSERT_EQ(expected.Verdict, c.Verdict);

        SlicedSolver whole(c.Level, c.Options);
        ASSERT_TRUE(whole.Work(SolveSlice{}));
        ExpectSameResult(whole.Result(), expected);
        const std::uint64_t expansions = whole.Expansions();
        // With no expansions the formula below would expect 0 slices, while WorkToTheEnd returns
        // at least 1.
        ASSERT_GE(expansions, 1u);

        for (const std::uint64_t perSlice :
             {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{100}, std::uint64_t{4096}}) {
            SCOPED_TRACE("expansions a slice: " + std::to_string(perSlice));
            SlicedSolver sliced(c.Level, c.Options);
            const int slices = WorkToTheEnd(
                sliced, [&] { return SolveSlice{.Until = std::nullopt, .MaxExpansions = perSlice}; });
            ExpectSameResult(sliced.Result(), expected);
            EXPECT_EQ(sliced.Expansions(), expansions) << "resuming repeats no work";
            // Every slice but the last does its whole share.
            EXPECT_EQ(static_cast<std::uint64_t>(slices), (expansions + perSlice - 1) / perSlice);
        }

        SCOPED_TRACE("slices of a millisecond");
        SlicedSolver timed(c.Level, c.Options);
        // The number of slices hangs on the machine's speed here, so only the result is compared.
        WorkToTheEnd(timed, [] {
            return SolveSlice{.Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1)};
        });
        ExpectSameResult(timed.Result(), expected);
    }
}

TEST(SlicedSolverTest, LevelsThatNeedNoSearchAnswerAtTheFirstSlice) {
    struct Case {
        const char* Name;
        LevelData Level;
        LevelSolverOptions Options;
    };
    LevelSolverOptions breadthFirst = HintLike();
    breadthFirst.Method = SolveMethod::BreadthFirst;
    const std::vector<Case> cases = {
        {"won already", LevelData::FromTowers({{1, 1}, {0, 0}}), HintLike()},
        {"unequal towers", LevelData::FromTowers({{1, 1}, {0}}), HintLike()},
        {"a kind short of a tower", LevelData::FromTowers({{1, 2, 1}, {2, 1, 2}, {1, 0, 0}, {0, 0, 0}}),
         HintLike()},
        {"breadth first", Shipped(1), breadthFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SlicedSolver solver(c.Level, c.Options);
        // The smallest budget, a single expansion, must already be enough for a final answer.
        ASSERT_TRUE(solver.Work(SolveSlice{.Until = std::nullopt, .MaxExpansions = 1}));
        ExpectSameResult(solver.Result(), LevelSolver(c.Options).Solve(c.Level));
    }
}

// Between two slices the caller may call the search off, or its deadline may pass: either ends it
// with Stopped at the next slice, and an answer already in stays as it was.
TEST(SlicedSolverTest, CancelAndTheDeadlineStopItBetweenSlices) {
    const LevelData level = Shipped(986);
    const SolveSlice slice{.Until = std::nullopt, .MaxExpansions = 50};

    // The solvers get this flag by address, so it is declared before them and outlives them.
    std::atomic<bool> cancel = false;
    LevelSolverOptions cancellable = HintLike();
    cancellable.Cancel = &cancel;
    SlicedSolver called(level, cancellable);
    ASSERT_FALSE(called.Work(slice));
    cancel = true;
    ASSERT_TRUE(called.Work(slice));
    EXPECT_EQ(called.Result().Verdict, SolveVerdict::Stopped);
    EXPECT_EQ(called.Expansions(), 50u) << "nothing searched after the call-off";

    LevelSolverOptions timed = HintLike();
    timed.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    SlicedSolver late(level, timed);
    ASSERT_FALSE(late.Work(slice));
    std::this_thread::sleep_until(*timed.Deadline);
    ASSERT_TRUE(late.Work(slice));
    EXPECT_EQ(late.Result().Verdict, SolveVerdict::Stopped);
    EXPECT_EQ(late.Expansions(), 50u);

    // The options still point at the flag, so it is lowered before the next solver starts, or that
    // one would be stopped too.
    cancel = false;
    SlicedSolver finished(Shipped(1), cancellable);
    ASSERT_TRUE(finished.Work(SolveSlice{}));
    cancel = true;
    ASSERT_TRUE(finished.Work(slice));
    EXPECT_EQ(finished.Result().Verdict, SolveVerdict::Winnable);
}

}  // namespace
