// Undo, the hint, the rewind and the fewest moves on real boards: taking back every kind of move
// (onto an empty tower, onto a run of its kind, the move that locks a tower; dragged and tapped)
// restores the exact board, the towers' locks and the input; the hint's move starts a shortest win;
// the rewind lands on the position its search chose.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "game/board/Level.h"
#include "game/board/PlayHelper.h"
#include "game/board/StuckWatcher.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

LevelSolveResult Reference(const LevelData& position) {
    LevelSolverOptions options;
    options.Method = SolveMethod::BreadthFirst;
    options.MoveLimit = 200;
    options.Threads = 1;
    return LevelSolver(options).Solve(position);
}

// Everything a move changes and an undo must put back, tower by tower.
struct TowerState {
    std::vector<const TowerItem*> Hoops;  // bottom first
    bool Locked = false;
    bool Answers = false;  // its collider takes ray casts

    bool operator==(const TowerState& other) const = default;
};

class UndoFixture : public BoardFixture {
protected:
    std::vector<TowerState> Snapshot() const {
        std::vector<TowerState> state;
        for (const auto& handle : Board().Towers()) {
            TowerState tower{.Hoops = {},
                             .Locked = handle->IsLocked,
                             .Answers = handle->Collider() && handle->Collider()->Enabled()};
            for (int s = 0; s < handle->ItemStack.Count(); ++s) {
                tower.Hoops.push_back(handle->ItemStack.AtSlot(s));
            }
            state.push_back(std::move(tower));
        }
        return state;
    }

    // Every hoop rests on its own slot.
    void ExpectHoopsOnTheirSlots(const std::string& what) const {
        for (std::size_t t = 0; t < Board().Towers().size(); ++t) {
            const Tower& tower = *Board().Towers()[t];
            for (int s = 0; s < tower.ItemStack.Count(); ++s) {
                EXPECT_LT(glm::distance(tower.ItemStack.AtSlot(s)->GetTransform().Position(),
                                        tower.SlotPosition(s)),
                          1e-3f)
                    << what << ": tower " << t << " slot " << s;
            }
        }
    }

    PlayHelper& Helper() const {
        PlayHelper* helper = Board().GetGameObject().GetComponent<PlayHelper>();
        EXPECT_NE(helper, nullptr);
        return *helper;
    }

    // Frames until `done`; the searches run on a worker in real time, so this waits for real, with a
    // bound so that a lost answer fails instead of hanging.
    bool AwaitUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            Step();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void TapMove(int from, int to) {
        Tap(from);
        Tap(to);
    }
};

enum class Way { Drag, Taps };

struct UndoCase {
    const char* Name;
    Towers Level;
    int From;
    int To;
    Way How;
    bool Locks;
};

void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << c.Name;
}

class UndoTest : public UndoFixture, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoTest, RestoresTheBoardTheLocksAndTheInput) {
    const UndoCase& c = GetParam();
    Build(c.Level);
    const std::vector<TowerState> before = Snapshot();
    EXPECT_FALSE(Board().CanUndo()) << "nothing to take back yet";

    const auto move = [&] {
        if (c.How == Way::Drag) {
            DragHoop(c.From, TowerAt(c.To).TopPosition());
        } else {
            TapMove(c.From, c.To);
        }
    };
    move();
    ASSERT_EQ(Board().History().Size(), 1) << "the move was refused";
    EXPECT_EQ(Board().History().Moves().front(),
              (PlayedMove{.Source = c.From, .Target = c.To, .LockedTarget = c.Locks}));
    EXPECT_EQ(TowerAt(c.To).IsLocked, c.Locks);
    const std::vector<TowerState> after = Snapshot();
    RunFor(1.0f);

    ASSERT_TRUE(Board().CanUndo());
    ASSERT_TRUE(Board().UndoLastMove());
    // The stacks change at once, the flight back takes a while and blocks a second undo.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(Board().IsAnimating());
    EXPECT_FALSE(Board().CanUndo());
    EXPECT_FALSE(Board().UndoLastMove());
    RunFor(1.0f);
    EXPECT_FALSE(Board().IsAnimating());
    EXPECT_EQ(Snapshot(), before);
    ExpectHoopsOnTheirSlots("after the undo");
    EXPECT_TRUE(Board().History().IsEmpty());
    EXPECT_EQ(Board().History().MovesMade(), 1);
    EXPECT_EQ(ReadBoardPosition(Board()), Board().History().Start());
    EXPECT_FALSE(Board().CanUndo()) << "back at the start";
    EXPECT_EQ(Board().SelectedTower(), nullptr);
    EXPECT_EQ(_mover->ControlType, ControlType::Swipe);

    // The input is as it was: the same move, the same way, works again and lands the same.
    move();
    EXPECT_EQ(Snapshot(), after);
    RunFor(1.0f);
    ExpectHoopsOnTheirSlots("after the move again");
    EXPECT_EQ(Board().History().MovesMade(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfMove, UndoTest,
    ::testing::Values(
        UndoCase{"DragOntoEmpty", {{1, 2, 0, 0}, {0, 0, 0, 0}, {1, 1, 2, 0}}, 0, 1, Way::Drag, false},
        UndoCase{"TapsOntoEmpty", {{1, 2, 0, 0}, {0, 0, 0, 0}, {1, 1, 2, 0}}, 0, 1, Way::Taps, false},
        UndoCase{"DragOntoRun", {{1, 2, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}}, 0, 1, Way::Drag, false},
        UndoCase{"TapsOntoRun", {{1, 2, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}}, 0, 1, Way::Taps, false},
        UndoCase{"DragThatLocks", {{1, 2, 0}, {2, 2, 0}, {1, 1, 0}}, 0, 1, Way::Drag, true},
        UndoCase{"TapsThatLock", {{1, 2, 0}, {2, 2, 0}, {1, 1, 0}}, 0, 1, Way::Taps, true}),
    [](const ::testing::TestParamInfo<UndoCase>& param) { return std::string(param.param.Name); });

TEST_F(UndoFixture, TakesBackMoveAfterMoveToTheStartAndNotAfterTheWin) {
    Build({{1, 2, 0}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0}});
    const std::vector<TowerState> start = Snapshot();
    TapMove(2, 3);
    RunFor(1.0f);
    TapMove(0, 1);
    RunFor(1.0f);
    ASSERT_EQ(Board().History().Size(), 2);
    ASSERT_TRUE(Board().UndoLastMove());
    RunFor(1.0f);
    EXPECT_EQ(ReadBoardPosition(Board()), Board().History().PositionAfter(1));
    ASSERT_TRUE(Board().UndoLastMove());
    RunFor(1.0f);
    EXPECT_EQ(Snapshot(), start);
    EXPECT_FALSE(Board().UndoLastMove());

    // A lifted hoop blocks undo; so does the win.
    TapMove(0, 1);
    RunFor(1.0f);
    Tap(0);
    EXPECT_NE(Board().SelectedTower(), nullptr);
    EXPECT_FALSE(Board().CanUndo());
    Tap(2);
    RunFor(1.0f);
    ASSERT_TRUE(Board().IsSolved());
    EXPECT_FALSE(Board().CanUndo());
    EXPECT_FALSE(Board().UndoLastMove());
}

TEST_F(UndoFixture, HintStartsAShortestWinAndGoesStaleWhenTheBoardMoves) {
    Build({{3, 1, 3, 2}, {4, 2, 4, 4}, {3, 1, 2, 1}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    std::optional<std::optional<PlayMove>> answer;
    ASSERT_TRUE(Helper().FindHint([&](std::optional<PlayMove> move) { answer = move; }));
    ASSERT_TRUE(AwaitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(Helper().IsFindingHint());
    ASSERT_TRUE(answer->has_value());
    const LevelData position = ReadBoardPosition(Board());
    LevelData after = position.Copy();
    ASSERT_TRUE(after.MoveItem((*answer)->first, (*answer)->second));
    EXPECT_EQ(Reference(after).FewestMoves, Reference(position).FewestMoves - 1);

    // The fewest moves of the level, known once the board's own search has answered.
    ASSERT_TRUE(AwaitUntil([&] { return !Helper().IsFindingFewestMoves(); }));
    EXPECT_EQ(Helper().FewestMoves(), Reference(Board().History().Start()).FewestMoves);

    // A move before the answer makes it stale: no hint for a position that is gone.
    answer.reset();
    ASSERT_TRUE(Helper().FindHint([&](std::optional<PlayMove> move) { answer = move; }));
    // Within the frame, before any answer can come.
    Board().TowerClicked(&TowerAt(0));
    Board().TowerClicked(&TowerAt(4));
    ASSERT_EQ(Board().History().Size(), 1);
    ASSERT_TRUE(AwaitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

TEST_F(UndoFixture, RewindLandsOnTheNewestWinnablePosition) {
    // The second move buries a 3 under the 1s of tower 0 with too little room left to free it; the
    // moves after it lock tower 0 and carry a 2 across.
    Build({{1, 1, 3}, {3, 2, 1}, {3, 2, 0}, {2, 0, 0}});
    const std::vector<std::pair<int, int>> moves = {{3, 2}, {0, 3}, {1, 0}, {2, 1}};
    for (const auto& [from, to] : moves) {
        TapMove(from, to);
        RunFor(1.0f);
    }
    ASSERT_EQ(Board().History().Size(), 4);
    ASSERT_TRUE(Reference(Board().History().PositionAfter(1)).IsWinnable());
    ASSERT_FALSE(Reference(Board().History().PositionAfter(2)).IsWinnable());
    ASSERT_TRUE(TowerAt(0).IsLocked);
    StuckWatcher& watcher = *Board().GetGameObject().GetComponent<StuckWatcher>();
    ASSERT_TRUE(AwaitUntil([&] { return watcher.Reason() != StuckReason::None; }));

    std::optional<std::optional<int>> keep;
    ASSERT_TRUE(Helper().FindRewindPoint([&](std::optional<int> kept) { keep = kept; }));
    ASSERT_TRUE(AwaitUntil([&] { return keep.has_value(); }));
    ASSERT_EQ(*keep, std::optional<int>(1));
    ASSERT_TRUE(Board().RewindTo(**keep));
    RunFor(1.0f);
    EXPECT_EQ(ReadBoardPosition(Board()), Board().History().PositionAfter(1));
    ExpectHoopsOnTheirSlots("after the rewind");
    EXPECT_FALSE(TowerAt(0).IsLocked) << "the lock of a move taken back goes with it";
    EXPECT_TRUE(TowerAt(0).Collider()->Enabled());
    EXPECT_EQ(Board().History().Size(), 1);
    EXPECT_EQ(Board().History().MovesMade(), 4);
    EXPECT_FALSE(Board().RewindTo(1)) << "nothing after the position to take back";
    EXPECT_EQ(watcher.Reason(), StuckReason::None) << "the notice goes with the lost position";

    // A move while the search runs drops it.
    TapMove(0, 3);
    RunFor(1.0f);
    keep.reset();
    ASSERT_TRUE(Helper().FindRewindPoint([&](std::optional<int> kept) { keep = kept; }));
    // Within the frame: the answer of so small a search could come at the next one.
    Board().TowerClicked(&TowerAt(1));
    Board().TowerClicked(&TowerAt(0));
    ASSERT_EQ(Board().History().Size(), 3);
    EXPECT_TRUE(AwaitUntil([&] { return !Helper().IsFindingRewindPoint(); }));
    EXPECT_FALSE(keep.has_value());
}

// An undo and another move in its place leave the history as long as it was, but it is another
// history: the rewind's answer for the old one must not take back the move just made.
TEST_F(UndoFixture, RewindDropsItsSearchWhenAnUndoAndAMoveReplaceTheNewestMove) {
    Build({{1, 2}, {2, 1}, {0, 0}, {0, 0}});
    TapMove(0, 2);
    RunFor(1.0f);
    TapMove(1, 3);
    RunFor(1.0f);
    ASSERT_EQ(Board().History().Size(), 2);

    Helper().RequestRewind();
    ASSERT_TRUE(Helper().IsFindingRewindPoint());
    // Within the frame, before the answer can come: the 1 of tower 1 goes onto tower 0 instead.
    ASSERT_TRUE(Board().UndoLastMove());
    Board().TowerClicked(&TowerAt(1));
    Board().TowerClicked(&TowerAt(0));
    ASSERT_EQ(Board().History().Size(), 2);
    const LevelData played = Board().History().Current();
    ASSERT_NE(played, Board().History().PositionAfter(1));

    ASSERT_TRUE(AwaitUntil([&] { return !Helper().IsFindingRewindPoint(); }));
    RunFor(1.0f);
    EXPECT_EQ(Board().History().Size(), 2);
    EXPECT_EQ(ReadBoardPosition(Board()), played);
}

}  // namespace
}  // namespace zolvane::testing_board
