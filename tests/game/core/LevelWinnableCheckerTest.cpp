/*
 * Holds the two winnability searches, Check and CheckDepthRandom, to the same verdicts: on
 * hand-picked boards, on dealt ones and on a board where two states share a key. The yardstick is
 * ShortestWin, a breadth-first search that remembers whole boards instead of keys. It takes its
 * moves from the checker's own FindPossibleMoves, so a wrong move list would mislead both sides
 * alike, and that list has a test of its own. CheckAll is judged by what it writes to the shared
 * log.
 */
#include "game/core/LevelWinnableChecker.h"

#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"

using namespace zolvane;

namespace {

using Common::Collections::Pair;
using Towers = std::vector<std::vector<std::int32_t>>;

// Fewest moves to a win state, telling states apart by their towers rather than by their key;
// -1 when no win state lies within `limit` moves.
int ShortestWin(const LevelData& start, int limit) {
    if (start.IsLevelInWinState()) {
        return 0;
    }
    std::set<Towers> seen{start.Towers};
    std::vector<LevelData> frontier{start};
    // Each pass handles the states exactly `depth` moves from the start, so the first win met is a
    // shortest one. An empty frontier means every reachable state has been seen, which ends a lost
    // level before `limit`.
    for (int depth = 1; depth <= limit && !frontier.empty(); ++depth) {
        std::vector<LevelData> next;
        for (const LevelData& state : frontier) {
            for (const auto& [from, to] : LevelWinnableChecker::FindPossibleMoves(state)) {
                // The move is made on a copy because `state` is still needed for its remaining
                // moves.
                LevelData moved = state.Copy();
                moved.MoveItem(from, to);
                // A board seen before was reached in as few moves or fewer, so dropping it cannot
                // lengthen the answer. Towers are compared in order: the same towers in other
                // places count as a new state.
                if (!seen.insert(moved.Towers).second) {
                    continue;
                }
                if (moved.IsLevelInWinState()) {
                    return depth;
                }
                next.push_back(std::move(moved));
            }
        }
        frontier = std::move(next);
    }
    return -1;
}

// Two towers of one kind, split evenly: every move shifts one hoop, so the win takes exactly
// `half` moves.
LevelData EvenSplit(int half) {
    // Twice `half`, so that one tower has room for all the hoops: 50 gives two towers of height
    // 100 holding 50 each.
    const auto height = static_cast<size_t>(2 * half);
    LevelData level = LevelData::FromTowers(Towers(2, std::vector<std::int32_t>(height, 0)));
    for (int i = 0; i < half; ++i) {
        level.PutItemOnto(0, 1);
        level.PutItemOnto(1, 1);
    }
    return level;
}

// `kinds` full towers' worth of hoops shuffled over `kinds + spare` towers of `height`.
LevelData Shuffled(std::mt19937& random, int kinds, int spare, int height) {
    std::vector<std::int32_t> hoops;
    for (int kind = 1; kind <= kinds; ++kind) {
        hoops.insert(hoops.end(), static_cast<size_t>(height), kind);
    }
    std::shuffle(hoops.begin(), hoops.end(), random);
    const int count = kinds + spare;
    LevelData level = LevelData::FromTowers(
        Towers(static_cast<size_t>(count), std::vector<std::int32_t>(static_cast<size_t>(height), 0)));
    std::uniform_int_distribution<int> pick(0, count - 1);
    for (const std::int32_t hoop : hoops) {
        int tower = pick(random);
        // Ends only if a slot is left for every hoop, so `spare` must not be negative. With
        // `spare` 0 the last hoop fills the board.
        while (level.IsTowerFull(tower)) {
            tower = pick(random);
        }
        level.PutItemOnto(tower, hoop);
    }
    return level;
}

TEST(LevelWinnableCheckerTest, MovesAreListedBySourceThenTarget) {
    // A hoop may go onto its own kind or onto an empty tower. Tower 3 is full of one kind yet may
    // still give up its top hoop, and as a full tower it is never a target.
    const LevelData level = LevelData::FromTowers({{1, 2, 0}, {2, 0, 0}, {0, 0, 0}, {1, 1, 1}, {3, 0, 0}});
    const std::vector<Pair<int, int>> expected = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {3, 2}, {4, 2}};
    EXPECT_EQ(LevelWinnableChecker::FindPossibleMoves(level), expected);
    EXPECT_TRUE(LevelWinnableChecker::FindPossibleMoves(LevelData::FromTowers({{1, 2}, {2, 1}})).empty());
}

struct VerdictCase {
    const char* Name;
    LevelData Start;
    bool Winnable;
};

TEST(LevelWinnableCheckerTest, BothSearchesAgreeOnTheEdgeCases) {
    const std::vector<VerdictCase> cases = {
        {"already won", LevelData::FromTowers({{1, 1}, {0, 0}}), true},
        {"no legal move", LevelData::FromTowers({{1, 2}, {2, 1}}), false},
        {"one move", LevelData::FromTowers({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}), true},
        {"moves exist but lead nowhere", LevelData::FromTowers({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}}), false},
        {"shortest win in 50 moves", EvenSplit(50), true},
        {"shortest win in 51 moves", EvenSplit(51), false},
    };
    for (const auto& c : cases) {
        // Copied before the searches run, so the last check of the loop shows that neither altered
        // the level it was given.
        const LevelData before = c.Start.Copy();
        EXPECT_EQ(LevelWinnableChecker::Check(c.Start), c.Winnable) << c.Name;
        EXPECT_EQ(LevelWinnableChecker::CheckDepthRandom(c.Start), c.Winnable) << c.Name;
        EXPECT_EQ(c.Start, before) << c.Name;
    }
    // Confirms the distances with a limit well above 50, so the differing verdicts for 50 and 51
    // come from the searches' move limit and not from the boards.
    EXPECT_EQ(ShortestWin(EvenSplit(50), 100), 50);
    EXPECT_EQ(ShortestWin(EvenSplit(51), 100), 51);
    EXPECT_EQ(ShortestWin(LevelData::FromTowers({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}}), 100), -1);
}

TEST(LevelWinnableCheckerTest, BothSearchesMatchAnExactSearchOnGeneratedLevels) {
    // The fixed seed repeats the same boards on each run, though another standard library may
    // shuffle and pick differently.
    std::mt19937 random(20240611);
    int winnable = 0;
    int notWinnable = 0;
    for (int i = 0; i < 150; ++i) {
        const int kinds = 1 + i % 3;
        // Alternates between one spare tower and none, plus one more for a single kind, which
        // would otherwise be dealt already won. For i = 4 this gives 2 kinds, no spare and height
        // 2: a full board without a legal move.
        const int spare = 1 - (i / 3) % 2 + (kinds == 1 ? 1 : 0);
        const int height = 2 + (i / 6) % 3;
        const LevelData level = Shuffled(random, kinds, spare, height);
        // Uses the searches' own limit, so a win further away counts as not winnable here too.
        const bool expected = ShortestWin(level, LevelWinnableChecker::MaxMoves) >= 0;
        (expected ? winnable : notWinnable)++;
        ASSERT_EQ(LevelWinnableChecker::Check(level), expected) << level.ToJson().dump();
        ASSERT_EQ(LevelWinnableChecker::CheckDepthRandom(level), expected) << level.ToJson().dump();
    }
    // The set must hold both verdicts to say anything.
    EXPECT_GT(winnable, 10);
    EXPECT_GT(notWinnable, 10);
}

TEST(LevelWinnableCheckerTest, StatesSharingAKeyCountAsOne) {
    // A win lies five moves away, but the way to it passes through a state that reads like the start
    // (1,1,1 | 11,11,0 against 1,1,11 | 11,1,0), so the search drops that state as already seen.
    const LevelData level = LevelData::FromTowers({{1, 1, 11}, {11, 1, 0}, {2, 11, 0}, {2, 2, 0}});
    // Three moves from the start: 11 from tower 0 to 2, 1 from tower 1 to 0, 11 from tower 2 to 1.
    // Two more win. Run together, the first two towers of either board read as seven 1s and a 0.
    const LevelData onTheWay = LevelData::FromTowers({{1, 1, 1}, {11, 11, 0}, {2, 11, 0}, {2, 2, 0}});
    ASSERT_NE(onTheWay.Towers, level.Towers);
    ASSERT_EQ(onTheWay.GetCurrentStateHash(), level.GetCurrentStateHash());
    EXPECT_EQ(ShortestWin(onTheWay, LevelWinnableChecker::MaxMoves), 2);
    EXPECT_EQ(ShortestWin(level, LevelWinnableChecker::MaxMoves), 5);
    EXPECT_FALSE(LevelWinnableChecker::Check(level));
    EXPECT_FALSE(LevelWinnableChecker::CheckDepthRandom(level));

    // The same layout with kind 11 renamed 3 has no colliding keys and is found.
    const LevelData renamed = LevelData::FromTowers({{1, 1, 3}, {3, 1, 0}, {2, 3, 0}, {2, 2, 0}});
    EXPECT_TRUE(LevelWinnableChecker::Check(renamed));
    EXPECT_TRUE(LevelWinnableChecker::CheckDepthRandom(renamed));
}

struct CheckAllCase {
    const char* Name;
    std::vector<LevelData> Levels;
    const char* Logged;
};

TEST(LevelWinnableCheckerTest, CheckAllLogsOneVerdict) {
    // The lost level stands before a won one, so a verdict taken from the last level alone would
    // fail.
    const std::vector<CheckAllCase> cases = {
        {"no levels", {}, "True"},
        {"all winnable",
         {LevelData::FromTowers({{1, 1}, {0, 0}}), LevelData::FromTowers({{1, 2}, {2, 1}, {0, 0}})},
         "True"},
        {"one not winnable",
         {LevelData::FromTowers({{1, 2}, {2, 1}}), LevelData::FromTowers({{1, 1}, {0, 0}})},
         "False"},
    };
    engine::Logger& log = engine::Log();
    log.SetEcho(false);
    log.SetCapture(true);
    for (const auto& c : cases) {
        // Without this, entries of earlier cases would add to the count of one checked below.
        log.ClearCaptured();
        LevelWinnableChecker::CheckAll(c.Levels);
        ASSERT_EQ(log.Captured().size(), 1u) << c.Name;
        EXPECT_EQ(log.Captured()[0].Level, engine::LogLevel::Info) << c.Name;
        EXPECT_EQ(log.Captured()[0].Text, c.Logged) << c.Name;
    }
    log.SetCapture(false);
    log.SetEcho(true);
}

}  // namespace
