/*
 * Exercises the tower rules of LevelData (queries, moves, win and dead-end checks, copying, the
 * state key, JSON) and the small Pair type. A tower lists its slots from the bottom up, 0 marks an
 * empty slot, and the list's length is the tower's height. Tests driven by a case table attach the
 * row's name to their expectations, so a failure names its row. No test leaves state behind for
 * another, so they can run in any order.
 */
#include "game/core/LevelData.h"

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/core/Pair.h"

using namespace zolvane;

namespace {

using Towers = std::vector<std::vector<std::int32_t>>;

LevelData Level(Towers towers, std::int32_t no = 1) {
    LevelData level;
    level.LevelNo = no;
    level.Towers = std::move(towers);
    return level;
}

struct TowerQueryCase {
    const char* Name;
    std::vector<std::int32_t> Tower;
    std::int32_t Top;
    bool Full;
    bool Empty;
};

// The top is the last hoop below the empty slots: {3, 1, 0, 0} gives 1, not the 0 at its end. A
// partly filled tower is neither full nor empty, so each row states both flags.
TEST(LevelDataTest, TowerQueriesReadTheTopAndTheEndSlots) {
    const std::vector<TowerQueryCase> cases = {
        {"empty", {0, 0, 0}, 0, false, true},
        {"one hoop", {3, 0, 0}, 3, false, false},
        {"top is the highest hoop", {3, 1, 0, 0}, 1, false, false},
        {"full", {2, 2, 5}, 5, true, false},
        {"single slot full", {7}, 7, true, false},
    };
    for (const auto& c : cases) {
        const LevelData level = Level({c.Tower});
        EXPECT_EQ(level.GetTopOfTower(0), c.Top) << c.Name;
        EXPECT_EQ(level.IsTowerFull(0), c.Full) << c.Name;
        EXPECT_EQ(level.IsTowerEmpty(0), c.Empty) << c.Name;
    }
}

TEST(LevelDataTest, IndicesOutsideTheTowersNeverReadOrWrite) {
    LevelData level = Level({{1, 0}, {0, 0}});
    const LevelData before = level.Copy();
    // -1 lies below the range and 2 is the first index past the two towers. A bad index reads as
    // full with top 0, so it can neither give nor take a hoop.
    for (const int bad : {-1, 2, 1000}) {
        EXPECT_EQ(level.GetTopOfTower(bad), 0);
        EXPECT_TRUE(level.IsTowerFull(bad));
        EXPECT_FALSE(level.PutItemOnto(bad, 1));
        EXPECT_FALSE(level.RemoveTop(bad));
        EXPECT_FALSE(level.MoveItem(0, bad));
        // Tower 1 is empty and would take a hoop, so only the bad source can make this move fail.
        // The line before uses tower 0, which has a hoop to give, to isolate the bad target.
        EXPECT_FALSE(level.MoveItem(bad, 1));
    }
    // Catches a refused move that had already lifted the hoop off tower 0.
    EXPECT_EQ(level, before);
}

struct WinCase {
    const char* Name;
    Towers Layout;
    bool Won;
};

// A level without towers counts as won because no tower breaks the rule. A single kind is not
// enough: {1, 1, 0} still has room, so it is not finished.
TEST(LevelDataTest, WinStateNeedsEveryTowerEmptyOrFullOfOneKind) {
    const std::vector<WinCase> cases = {
        {"all empty", {{0, 0, 0}, {0, 0, 0}}, true},
        {"no towers", {}, true},
        {"full of one kind and empty", {{2, 2, 2}, {0, 0, 0}, {1, 1, 1}}, true},
        {"two of a kind with room left", {{1, 1, 0}, {0, 0, 0}}, false},
        {"full but mixed", {{1, 1, 2}, {2, 2, 1}}, false},
        {"last tower unsorted", {{1, 1}, {2, 2}, {2, 0}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Level(c.Layout).IsLevelInWinState(), c.Won) << c.Name;
    }
}

// After is also given for refused moves, where it repeats Before.
struct MoveCase {
    const char* Name;
    Towers Before;
    int From;
    int To;
    bool Moved;
    Towers After;
};

// A move onto the same tower with room returns true although the layout stays {3, 0}, so a true
// result does not prove that the state changed.
TEST(LevelDataTest, MoveItemFollowsTheSameKindRule) {
    const std::vector<MoveCase> cases = {
        {"from an empty tower", {{0, 0}, {1, 0}}, 0, 1, false, {{0, 0}, {1, 0}}},
        {"onto an empty tower", {{1, 2}, {0, 0}}, 0, 1, true, {{1, 0}, {2, 0}}},
        {"onto the same kind", {{1, 2}, {2, 0}}, 0, 1, true, {{1, 0}, {2, 2}}},
        {"onto another kind", {{1, 2}, {1, 0}}, 0, 1, false, {{1, 2}, {1, 0}}},
        {"onto a full tower of the same kind", {{2, 0}, {2, 2}}, 0, 1, false, {{2, 0}, {2, 2}}},
        {"onto itself with room", {{3, 0}, {0, 0}}, 0, 0, true, {{3, 0}, {0, 0}}},
        {"onto itself when full", {{3, 3}, {0, 0}}, 0, 0, false, {{3, 3}, {0, 0}}},
        {"onto itself when empty", {{0, 0}, {1, 0}}, 0, 0, false, {{0, 0}, {1, 0}}},
        {"takes only the top hoop", {{4, 4, 4}, {4, 0, 0}}, 0, 1, true, {{4, 4, 0}, {4, 4, 0}}},
    };
    for (const auto& c : cases) {
        LevelData level = Level(c.Before);
        EXPECT_EQ(level.MoveItem(c.From, c.To), c.Moved) << c.Name;
        EXPECT_EQ(level.Towers, c.After) << c.Name;
    }
}

TEST(LevelDataTest, PutAndRemoveFailWithoutChangingAnything) {
    LevelData full = Level({{1, 2}});
    EXPECT_FALSE(full.PutItemOnto(0, 3));
    EXPECT_EQ(full.Towers, (Towers{{1, 2}}));

    LevelData empty = Level({{0, 0}});
    EXPECT_FALSE(empty.RemoveTop(0));
    EXPECT_EQ(empty.Towers, (Towers{{0, 0}}));

    // PutItemOnto checks for room but not for kind: 6 lands on 5 here, which MoveItem would
    // refuse.
    EXPECT_TRUE(empty.PutItemOnto(0, 5));
    EXPECT_TRUE(empty.PutItemOnto(0, 6));
    EXPECT_EQ(empty.Towers, (Towers{{5, 6}}));
    EXPECT_TRUE(empty.RemoveTop(0));
    EXPECT_EQ(empty.Towers, (Towers{{5, 0}}));
}

struct AnyMoveCase {
    const char* Name;
    Towers Layout;
    bool Any;
};

// Moves onto a hoop's own tower do not count. For {{1, 0}, {2, 2}} MoveItem(0, 0) would return
// true, yet no move is available.
TEST(LevelDataTest, AnyMoveNeedsAHoopAndAnotherTowerThatTakesIt) {
    const std::vector<AnyMoveCase> cases = {
        {"all full, kinds differ", {{1, 2}, {2, 1}}, false},
        {"all empty", {{0, 0}, {0, 0}}, false},
        {"a hoop and an empty tower", {{1, 2}, {2, 1}, {0, 0}}, true},
        {"same kind with room", {{1, 2}, {2, 0}}, true},
        {"same top kind but both full", {{2, 1}, {3, 1}}, false},
        {"only room is on the hoop's own tower", {{1, 0}, {2, 2}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Level(c.Layout).IsThereAvailableAnyMove(), c.Any) << c.Name;
    }
}

TEST(LevelDataTest, CopyIsDeepAndKeepsTheKey) {
    const LevelData source = Level({{1, 2, 0}, {2, 0, 0}, {0, 0, 0}}, 7);
    LevelData copy = source.Copy();
    EXPECT_EQ(copy, source);
    EXPECT_EQ(copy.GetCurrentStateHash(), source.GetCurrentStateHash());

    // Both moves must succeed, or the unchanged source below would prove nothing: 2 goes onto the
    // 2 of tower 1, then 1 goes to the empty tower 2.
    ASSERT_TRUE(copy.MoveItem(0, 1));
    ASSERT_TRUE(copy.MoveItem(0, 2));
    EXPECT_EQ(source.Towers, (Towers{{1, 2, 0}, {2, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(source.LevelNo, 7);
}

TEST(LevelDataTest, EveryMoveBetweenTwoTowersChangesTheKey) {
    const LevelData start = Level({{1, 2, 3}, {3, 0, 0}, {0, 0, 0}, {2, 1, 0}});
    const std::string startKey = start.GetCurrentStateHash();
    const int count = static_cast<int>(start.Towers.size());
    int moves = 0;
    for (int from = 0; from < count; ++from) {
        for (int to = 0; to < count; ++to) {
            LevelData level = start.Copy();
            // Moves onto the same tower are skipped because they can succeed and leave the key as
            // it was.
            if (from != to && level.MoveItem(from, to)) {
                ++moves;
                EXPECT_NE(level.GetCurrentStateHash(), startKey) << from << "->" << to;
            }
        }
    }
    // The legal moves are 0->1, 0->2, 1->2 and 3->2. The count keeps the test from passing with no
    // move tried.
    EXPECT_EQ(moves, 4);
}

TEST(LevelDataTest, KeyIsTheDigitsOfEverySlotInOrder) {
    EXPECT_EQ(Level({{1, 2, 0}, {0, 0, 0}}).GetCurrentStateHash(), "120000");
    EXPECT_EQ(Level({{12, 0}, {3, 0}}).GetCurrentStateHash(), "12030");

    // Kinds of 10 or more can give two different states one key.
    const LevelData a = Level({{1, 11}, {1, 0}});
    // Slots are joined without a separator, so 1,11,1,0 and 11,1,1,0 both become "11110".
    const LevelData b = Level({{11, 1}, {1, 0}});
    EXPECT_NE(a.Towers, b.Towers);
    EXPECT_EQ(a.GetCurrentStateHash(), b.GetCurrentStateHash());
}

TEST(LevelDataTest, ParseAndToJsonRoundTrip) {
    const auto object =
        nlohmann::json::parse(R"({"no": 42, "data": [[3, 1, 0, 0], [2, 0, 0, 0]], "hint": "x"})");
    const LevelData level = LevelData::Parse(object);
    EXPECT_EQ(level.LevelNo, 42);
    EXPECT_EQ(level.Towers, (Towers{{3, 1, 0, 0}, {2, 0, 0, 0}}));

    const nlohmann::json written = level.ToJson();
    // Compares JSON values, not text, so key order and spacing do not matter. The unknown "hint"
    // member is not written back.
    EXPECT_EQ(written, nlohmann::json::parse(R"({"no": 42, "data": [[3, 1, 0, 0], [2, 0, 0, 0]]})"));
    EXPECT_EQ(LevelData::Parse(written), level);
}

TEST(LevelDataTest, ParseOfAnUncheckedObjectNeverThrows) {
    for (const char* text : {"[]", R"({"no": "x", "data": 3})", R"({"data": [[1.5, true, "a"], 4]})",
                             R"({"no": 99999999999, "data": [[99999999999, -1]]})"}) {
        const auto json = nlohmann::json::parse(text);
        // LevelNo falls back to 0 whether "no" is absent, of the wrong type or too large for 32
        // bits.
        EXPECT_NO_THROW({
            const LevelData level = LevelData::Parse(json);
            EXPECT_EQ(level.LevelNo, 0) << text;
        }) << text;
    }
    // Unusable slots become 0 in place, so 2 keeps its position, and a tower that is no array
    // becomes one without slots. LevelFile::Parse refuses such input instead.
    const LevelData mixed = LevelData::Parse(nlohmann::json::parse(R"({"data": [[1.5, 2, "a"], 4]})"));
    EXPECT_EQ(mixed.Towers, (Towers{{0, 2, 0}, {}}));
}

TEST(PairTest, BindsDeconstructsAndCopiesByValue) {
    using Common::Collections::Pair;
    Pair<int, std::string> pair(3, "key");
    // Binding by reference makes number an alias of pair.first, so the assignment below changes
    // the pair itself.
    auto& [number, text] = pair;
    static_assert(std::is_same_v<decltype(number), int>);
    number = 4;
    EXPECT_EQ(pair.first, 4);
    EXPECT_EQ(text, "key");

    int outFirst = 0;
    std::string outSecond;
    pair.Deconstruct(outFirst, outSecond);
    EXPECT_EQ(outFirst, 4);
    EXPECT_EQ(outSecond, "key");

    Pair<int, std::string> copy = pair;
    copy.second = "other";
    EXPECT_EQ(pair.second, "key");

    const auto [from, to] = Pair<int, int>(1, 2);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
    static_assert(std::tuple_size_v<Pair<int, int>> == 2);
}

}  // namespace
