#include "game/core/BackgroundSolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "engine/scene/World.h"
#include "game/core/LevelFile.h"

using namespace zolvane;

namespace {

// Big enough that no search of it ends on its own within a test.
LevelData BigLevel() {
    // Twelve full, mixed towers and three empty ones leave a very large number of positions to
    // search.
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

// Polls until the search has ended, for at most 60 seconds, so that a stuck solver fails the test
// instead of hanging it. The flag is read once more at the end, so a search that finishes right at
// the limit still counts.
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
    // The same level is solved directly on this thread to give the result that the background run
    // must match.
    const LevelSolveResult expected = LevelSolver().Solve(level);
    int calls = 0;
    std::optional<std::thread::id> calledOn;
    LevelSolveResult got;
    // The callback writes to locals by reference. They are declared before the solver, so they are
    // still alive while it is being destroyed.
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
    // Three more frames show that the answer is delivered once and not on each frame.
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
    // Waiting first makes the order certain: the search is over before Cancel is called, and no
    // frame has delivered its answer yet.
    ASSERT_TRUE(WaitUntilFinished(small));
    small.Cancel();

    // Called off in the middle of a search: its thread ends soon after.
    BackgroundSolver big(world, BigLevel(), Unbounded(), count);
    // The short sleep gives the thread time to get into the search, so that the cancel is likely
    // to meet it at work.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    big.Cancel();
    EXPECT_TRUE(WaitUntilFinished(big));

    // Gone while searching: the destructor waits for its thread, no answer arrives later.
    auto gone = std::make_unique<BackgroundSolver>(world, BigLevel(), Unbounded(), count);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gone.reset();

    // The frames run after all three solvers have been called off, so an answer still queued for
    // the world would show up in the count.
    world.RunFrames(5);
    EXPECT_EQ(calls, 0);
}

// ---- on the main thread, a slice of each frame ----

constexpr auto FrameSlices = BackgroundSolver::Mode::FrameSlices;

LevelData ShippedLevel(int no) {
    const LevelFileResult file = LevelFile::ReadPath(std::string(ZOLVANE_SOURCE_ASSETS) + "/Levels.json");
    for (const LevelData& level : file.Levels) {
        if (level.LevelNo == no) {
            return level.Copy();
        }
    }
    ADD_FAILURE() << "no shipped level " << no;
    return LevelData::FromTowers({{1}});
}

// The hint's search on the shipped board where it costs the most, frame after frame: one slice a
// frame, the answer in the frame of the last, on the main thread, as the one-shot search gives it.
// Its `done` ends the solver that called it, as the game's users do.
TEST(BackgroundSolverTest, FrameSlicesAnswerAsOneSearchDoes) {
    engine::World world;
    const LevelData level = ShippedLevel(986);
    LevelSolverOptions options = Unbounded();
    options.MoveLimit = std::numeric_limits<int>::max();
    options.WantSolution = true;
    const LevelSolveResult expected = LevelSolver(options).Solve(level);
    ASSERT_TRUE(expected.IsWinnable());

    int calls = 0;
    int calledAtSlice = -1;
    std::optional<std::thread::id> calledOn;
    LevelSolveResult got;
    std::unique_ptr<BackgroundSolver> solver;
    solver = std::make_unique<BackgroundSolver>(
        world, level, options,
        [&](const LevelSolveResult& result) {
            ++calls;
            calledAtSlice = solver->Slices();
            calledOn = std::this_thread::get_id();
            got = result;
            solver.reset();
        },
        FrameSlices);
    ASSERT_TRUE(solver->Started());
    EXPECT_EQ(solver->GetMode(), FrameSlices);
    EXPECT_EQ(solver->Slices(), 0) << "nothing runs outside a frame";
    int frames = 0;
    while (solver && frames < 10'000) {
        world.Step();
        ++frames;
        if (solver) {
            EXPECT_EQ(solver->Slices(), frames);
            EXPECT_FALSE(solver->IsFinished());
        }
    }
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(calledAtSlice, frames);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_EQ(got.Verdict, expected.Verdict);
    EXPECT_EQ(got.FewestMoves, expected.FewestMoves);
    EXPECT_EQ(got.StatesExplored, expected.StatesExplored);
    EXPECT_EQ(got.Solution, expected.Solution);
    world.RunFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST(BackgroundSolverTest, AFrameSlicedSearchCancelledOrDestroyedDoesNoMore) {
    engine::World world;
    int calls = 0;
    const auto count = [&calls](const LevelSolveResult&) { ++calls; };

    BackgroundSolver cancelled(world, BigLevel(), Unbounded(), count, FrameSlices);
    auto destroyed = std::make_unique<BackgroundSolver>(world, BigLevel(), Unbounded(), count, FrameSlices);
    world.RunFrames(2);
    ASSERT_EQ(cancelled.Slices(), 2);
    ASSERT_EQ(destroyed->Slices(), 2);
    const std::uint64_t expansions = cancelled.Expansions();
    EXPECT_GT(expansions, 0u);
    EXPECT_FALSE(cancelled.IsFinished());

    cancelled.Cancel();
    EXPECT_TRUE(cancelled.IsFinished());
    // Gone between two slices: the slice already posted for the next frame finds nothing to do.
    destroyed.reset();
    world.RunFrames(5);
    EXPECT_EQ(cancelled.Slices(), 2);
    EXPECT_EQ(cancelled.Expansions(), expansions);
    EXPECT_EQ(calls, 0);
}

// The search is asked for, then the rest of that frame takes long: the slice in the next frame
// still searches for its whole length.
TEST(BackgroundSolverTest, ASliceCountsFromWhenItStarts) {
    engine::World world;
    BackgroundSolver solver(
        world, BigLevel(), Unbounded(), [](const LevelSolveResult&) {}, FrameSlices);
    std::this_thread::sleep_for(std::chrono::duration<double>(3 * BackgroundSolver::SliceSeconds));
    const auto before = std::chrono::steady_clock::now();
    world.Step();
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ASSERT_EQ(solver.Slices(), 1);
    EXPECT_FALSE(solver.IsFinished());
    EXPECT_GE(frame, BackgroundSolver::SliceSeconds);
}

// The overall deadline is wall time, frames between the slices included.
TEST(BackgroundSolverTest, AFrameSlicedSearchStopsAtItsDeadline) {
    engine::World world;
    LevelSolverOptions options = Unbounded();
    options.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    std::optional<LevelSolveResult> got;
    BackgroundSolver solver(
        world, BigLevel(), options, [&](const LevelSolveResult& result) { got = result; }, FrameSlices);
    int frames = 0;
    while (!got && frames < 1000) {
        world.Step();
        ++frames;
        // The game's own work in the frame, longer than the slice.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Verdict, SolveVerdict::Stopped);
    EXPECT_TRUE(solver.IsFinished());
    EXPECT_LE(frames, 4) << "50 ms of frames of 50 ms and more";
}

}  // namespace
