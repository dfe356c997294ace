#include "game/core/BackgroundSolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "engine/scene/World.h"

using namespace zolvane;

namespace {

// Big enough that no search of it ends on its own within a test.
LevelData BigLevel() {
    return LevelData::FromTowers({{12, 11, 3, 11},
                                  {4, 7, 1, 2},
                                  {12, 3, 5, 4},
                                  {3, 10, 11, 7},
                                  {2, 10, 7, 8},
                                  {9, 4, 6, 8},
                                  {1, 6, 12, 8},
                                  {4, 5, 11, 2},
                                  {5, 6, 1, 5},
                                  {9, 6, 7, 2},
                                  {9, 8, 10, 10},
                                  {12, 9, 1, 3},
                                  {0, 0, 0, 0},
                                  {0, 0, 0, 0},
                                  {0, 0, 0, 0}});
}

LevelSolverOptions Unbounded() {
    LevelSolverOptions options;
    options.Threads = 1;
    options.MaxStates = std::numeric_limits<std::uint64_t>::max();
    return options;
}

bool WaitUntilFinished(const BackgroundSolver& solver) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!solver.IsFinished() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return solver.IsFinished();
}

TEST(BackgroundSolverTest, TheAnswerComesOnTheMainThreadAtTheNextFrame) {
    engine::World world;
    const LevelData level = LevelData::FromTowers({{1, 2, 1}, {2, 1, 2}, {0, 0, 0}});
    const LevelSolveResult expected = LevelSolver().Solve(level);
    int calls = 0;
    std::optional<std::thread::id> calledOn;
    LevelSolveResult got;
    BackgroundSolver solver(world, level, LevelSolverOptions{}, [&](const LevelSolveResult& result) {
        ++calls;
        calledOn = std::this_thread::get_id();
        got = result;
    });
    ASSERT_TRUE(solver.Started());
    ASSERT_TRUE(WaitUntilFinished(solver));
    EXPECT_EQ(calls, 0) << "nothing runs outside a frame";
    world.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_EQ(got.Verdict, expected.Verdict);
    EXPECT_EQ(got.FewestMoves, expected.FewestMoves);
    EXPECT_EQ(got.StatesExplored, expected.StatesExplored);
    world.RunFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST(BackgroundSolverTest, ACancelledOrDestroyedSearchNeverAnswers) {
    engine::World world;
    int calls = 0;
    const auto count = [&calls](const LevelSolveResult&) { ++calls; };

    // Called off after its answer is already on its way: the answer is dropped all the same.
    BackgroundSolver small(world, LevelData::FromTowers({{1, 2}, {2, 1}, {0, 0}}), LevelSolverOptions{},
                           count);
    ASSERT_TRUE(WaitUntilFinished(small));
    small.Cancel();

    // Called off in the middle of a search: its thread ends soon after.
    BackgroundSolver big(world, BigLevel(), Unbounded(), count);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    big.Cancel();
    EXPECT_TRUE(WaitUntilFinished(big));

    // Gone while searching: the destructor waits for its thread, no answer arrives later.
    auto gone = std::make_unique<BackgroundSolver>(world, BigLevel(), Unbounded(), count);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gone.reset();

    world.RunFrames(5);
    EXPECT_EQ(calls, 0);
}

}  // namespace
