// The stuck notice's judgement on real boards: no move left, a proof that no win is reachable, a
// winnable board that looks stuck, searches that run out of budget, stale answers and boards that
// go while their search runs.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "game/board/Level.h"
#include "game/board/StuckWatcher.h"
#include "game/board/Tower.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane {

void PrintTo(SolveVerdict verdict, std::ostream* out) {
    constexpr const char* Names[] = {"Winnable", "NotWinnable", "Unsupported", "StateLimitReached",
                                     "Stopped"};
    *out << Names[static_cast<int>(verdict)];
}

void PrintTo(StuckReason reason, std::ostream* out) {
    *out << ToString(reason);
}

namespace testing_board {
namespace {

// 15 towers of 4, twelve kinds and three empty towers: far more positions than any budget here.
const Towers BigBoard = {{12, 11, 3, 11}, {4, 7, 1, 2},  {12, 3, 5, 4}, {3, 10, 11, 7}, {2, 10, 7, 8},
                         {9, 4, 6, 8},    {1, 6, 12, 8}, {4, 5, 11, 2}, {5, 6, 1, 5},   {9, 6, 7, 2},
                         {9, 8, 10, 10},  {12, 9, 1, 3}, {0, 0, 0, 0},  {0, 0, 0, 0},   {0, 0, 0, 0}};
// Every tower shows kind 1 over kind 2: the 1s can gather, but no 2 is ever freed to join another.
const Towers NoWinWithMoves = {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}};
// After its last tower's 2 goes onto the first tower, eight positions are left and none is won.
const Towers LostInEight = {{3, 2, 0}, {3, 1, 0}, {3, 1, 2}, {1, 2, 0}};

class StuckWatcherTest : public BoardFixture {
protected:
    StuckWatcher& Watcher() {
        StuckWatcher* watcher = Board().GetGameObject().GetComponent<StuckWatcher>();
        EXPECT_NE(watcher, nullptr);
        return *watcher;
    }

    // One tap move; the stacks change at once.
    void Move(int from, int to) {
        const int before = TowerAt(to).ItemStack.Count();
        Board().TowerClicked(&TowerAt(from));
        Board().TowerClicked(&TowerAt(to));
        ASSERT_EQ(TowerAt(to).ItemStack.Count(), before + 1) << from << " -> " << to << " is refused";
    }

    // Frames until the search has answered. The search runs on a worker in real time, so this
    // waits for real, with a bound so that a lost answer fails instead of hanging.
    bool AwaitAnswer() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            Step();
            if (!Watcher().IsProving()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Frames until the position is judged.
    void Settle() { RunFor(StuckWatcher::SettleSeconds + 0.05f); }
};

struct StuckCase {
    const char* Name;
    Towers Level;
    int From;
    int To;
    StuckReason Reason;
    // The search's verdict; none when no search ran.
    std::optional<SolveVerdict> Verdict;
    std::uint64_t MaxStates = 1'000'000;
    float MaxSeconds = 30.0f;
    bool TypeCheck = true;
};

void PrintTo(const StuckCase& c, std::ostream* out) {
    *out << c.Name;
}

class StuckJudgement : public StuckWatcherTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckJudgement, SpeaksOnlyWhenNoWinIsLeft) {
    const StuckCase& c = GetParam();
    _game->IsSortingWithTypeCheck = c.TypeCheck;
    Build(c.Level);
    StuckWatcher& watcher = Watcher();
    watcher.MaxProofStates = c.MaxStates;
    watcher.MaxProofSeconds = c.MaxSeconds;

    // The board as built is not judged: the level tool proves every level of the file.
    RunFor(1.0f);
    EXPECT_FALSE(watcher.IsProving());
    EXPECT_EQ(watcher.Reason(), StuckReason::None);

    Move(c.From, c.To);
    Step();
    EXPECT_EQ(watcher.Reason(), StuckReason::None) << "nothing is said while the hoop lands";
    Settle();
    ASSERT_TRUE(AwaitAnswer());
    EXPECT_EQ(watcher.Reason(), c.Reason);
    EXPECT_EQ(watcher.LastVerdict(), c.Verdict);
    EXPECT_EQ(watcher.DroppedProofs(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, StuckJudgement,
    ::testing::Values(
        // After the move every hoop that can be picked up has nowhere to go.
        StuckCase{"DeadBoard",
                  {{3, 3, 0, 0}, {2, 3, 0, 0}, {2, 2, 1, 1}, {1, 3, 2, 1}},
                  1,
                  0,
                  StuckReason::NoMoves,
                  std::nullopt},
        StuckCase{"MovesButNoWin", NoWinWithMoves, 0, 1, StuckReason::NoWin, SolveVerdict::NotWinnable},
        // No empty tower and a single move at a time, yet six moves win it.
        StuckCase{"WinnableThatLooksStuck",
                  {{1, 2, 3}, {3, 3, 1}, {2, 1, 0}, {2, 0, 0}},
                  1,
                  2,
                  StuckReason::None,
                  SolveVerdict::Winnable},
        StuckCase{"BigBoardPastTheStateBudget", BigBoard, 0, 12, StuckReason::None,
                  SolveVerdict::StateLimitReached, 20'000},
        StuckCase{"BigBoardPastTheTimeBudget", BigBoard, 0, 12, StuckReason::None, SolveVerdict::Stopped,
                  1'000'000, 0.0f},
        // Eight positions are left, none of them won.
        StuckCase{"LongerNoWin", LostInEight, 3, 0, StuckReason::NoWin, SolveVerdict::NotWinnable},
        // Out of budget says nothing, even where the full search would have proved the board lost.
        StuckCase{"NoWinPastTheStateBudget", LostInEight, 3, 0, StuckReason::None,
                  SolveVerdict::StateLimitReached, 4},
        // The search knows only the type check's rule, so without it nothing is searched.
        StuckCase{"NoWinWithoutTheTypeCheck", NoWinWithMoves, 0, 1, StuckReason::None, std::nullopt,
                  1'000'000, 30.0f, false}),
    [](const ::testing::TestParamInfo<StuckCase>& param) { return std::string(param.param.Name); });

// Stale answers come two ways: the move is seen while the search still runs, or the answer comes
// in at the start of a frame, before that frame sees the move made since.
TEST_F(StuckWatcherTest, AMoveWhileTheSearchRunsDropsItsAnswer) {
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answer on its way" : "still searching");
        // The big board's search outlasts the test; the small one ends in a moment.
        Build(answered ? NoWinWithMoves : BigBoard);
        StuckWatcher& watcher = Watcher();
        watcher.MaxProofSeconds = 60.0f;
        watcher.MaxProofStates = 50'000'000;
        Move(0, answered ? 1 : 12);
        for (int frame = 0; frame < 120 && !watcher.IsProving(); ++frame) {
            Step();
        }
        ASSERT_TRUE(watcher.IsProving());
        if (answered) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!watcher.IsAnswerOnItsWay() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(watcher.IsAnswerOnItsWay());
        }
        answered ? Move(1, 2) : Move(1, 13);
        Step();
        EXPECT_EQ(watcher.DroppedProofs(), 1);
        EXPECT_EQ(watcher.Reason(), StuckReason::None);
        EXPECT_FALSE(watcher.LastVerdict().has_value());
        EXPECT_FALSE(watcher.IsProving());

        // The new position is judged in its turn.
        Settle();
        if (answered) {
            ASSERT_TRUE(AwaitAnswer());
            EXPECT_EQ(watcher.Reason(), StuckReason::NoWin);
        } else {
            EXPECT_TRUE(watcher.IsProving());
        }
        EXPECT_EQ(watcher.DroppedProofs(), 1);
    }
}

TEST_F(StuckWatcherTest, TheBoardCanGoWhileItsSearchRuns) {
    for (const bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "rebuilt" : "destroyed");
        Build(BigBoard);
        StuckWatcher& watcher = Watcher();
        watcher.MaxProofStates = 50'000'000;
        watcher.MaxProofSeconds = 60.0f;
        Move(0, 12);
        Settle();
        ASSERT_TRUE(watcher.IsProving());
        if (rebuild) {
            _levels->CreateLevel();
        } else {
            engine::Object::Destroy(&Board().GetGameObject());
        }
        Step(3);
        EXPECT_EQ(_world->FindObjectsOfType<StuckWatcher>(true).size(), rebuild ? 1u : 0u);
    }
    // And a search still running when the whole world goes: the fixture's end.
    Build(BigBoard);
    Watcher().MaxProofStates = 50'000'000;
    Watcher().MaxProofSeconds = 60.0f;
    Move(0, 12);
    Settle();
    EXPECT_TRUE(Watcher().IsProving());
}

}  // namespace
}  // namespace testing_board
}  // namespace zolvane
