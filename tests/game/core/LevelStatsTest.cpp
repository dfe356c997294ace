#include "tools/levels/LevelStats.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/headless/Png.h"
#include "game/core/LevelFile.h"
#include "tests/game/core/LevelToolRun.h"

using namespace zolvane;

namespace {

using Towers = std::vector<std::vector<std::int32_t>>;

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("zolvane-stats-" + std::to_string(getpid()) + "-" + name);
}

TEST(LevelStatsTest, CanonicalPuzzleIgnoresTowerOrderAndKindNames) {
    const LevelData level = LevelData::FromTowers({{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {0, 0, 0}});
    struct Case {
        const char* Name;
        Towers Data;
        bool Same;
    };
    const std::vector<Case> cases = {
        {"towers reordered", {{0, 0, 0}, {2, 3, 1}, {1, 2, 3}, {3, 1, 2}}, true},
        {"kinds renamed 1->7, 2->4, 3->9", {{7, 4, 9}, {9, 7, 4}, {4, 9, 7}, {0, 0, 0}}, true},
        {"both", {{4, 9, 7}, {0, 0, 0}, {9, 7, 4}, {7, 4, 9}}, true},
        // Swapping two hoops is another puzzle, whatever the names.
        {"two hoops swapped", {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}, {0, 0, 0}}, false},
        {"two towers alike", {{1, 2, 3}, {1, 2, 3}, {3, 2, 1}, {0, 0, 0}}, false},
        {"reversed towers, which is a renaming", {{3, 2, 1}, {2, 1, 3}, {1, 3, 2}, {0, 0, 0}}, true},
        {"another shape", {{1, 2, 3, 0}, {3, 1, 2, 0}, {2, 3, 1, 0}, {0, 0, 0, 0}}, false},
    };
    const std::string key = LevelStatistics::CanonicalPuzzle(level);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LevelStatistics::CanonicalPuzzle(LevelData::FromTowers(c.Data)) == key, c.Same);
    }
    // On a board without an empty slot the smallest kind is still a kind, not an empty slot.
    EXPECT_EQ(LevelStatistics::CanonicalPuzzle(LevelData::FromTowers({{1, 2, 2}, {2, 1, 1}})),
              LevelStatistics::CanonicalPuzzle(LevelData::FromTowers({{2, 1, 1}, {1, 2, 2}})));
    EXPECT_EQ(LevelStatistics::CanonicalPuzzle(LevelData::FromTowers({{1, 2, 2}})),
              LevelStatistics::CanonicalPuzzle(LevelData::FromTowers({{2, 1, 1}})));

    // A plan that names a renamed copy of an earlier level is refused.
    const auto plan = TempPath("plan.txt");
    std::ofstream(plan) << "level [[1,2,1],[2,1,2],[0,0,0]]\nlevel [[0,0,0],[5,3,5],[3,5,3]]\n";
    std::string out;
    std::string err;
    EXPECT_EQ(RunLevelTool({"generate", "--plan", plan.string()}, out, err), 1);
    EXPECT_NE(err.find(":2: the level is an earlier one with its towers or kinds swapped"), std::string::npos)
        << err;
    std::filesystem::remove(plan);
}

// Three small levels whose figures were worked out by hand: the second has three first moves, all
// onto the only empty tower, and lifting the 1 leaves no move at all; within three moves it has six
// positions (counted again by a brute force over its whole graph).
TEST(LevelStatsTest, StatsOfATinyFileAreExact) {
    const auto file = TempPath("tiny.json");
    std::ofstream(file) << R"([{"no": 1, "data": [[1,2],[2,1],[0,0]]},
{"no": 2, "data": [[3,2,1],[2,2,3],[1,1,3],[0,0,0]]},
{"no": 3, "data": [[1,1,2],[2,2,0],[1,0,0]]}])";
    const auto plot = TempPath("plot.png");
    std::string out;
    std::string err;
    ASSERT_EQ(RunLevelTool({"stats", file.string(), "--plot", plot.string()}, out, err), 0) << err;
    EXPECT_EQ(
        out,
        "level towers height kinds empty fewest first early traps positions score  wins played trapped\n"
        "    1      3      2     2     1      3     2     5     0         6   9.3 20/20      3       0\n"
        "    2      4      3     3     1      5     3     6     1        10  15.8 20/20      5       0\n"
        "    3      3      3     2     0      2     1     3     0         3   5.8 20/20      2       0\n");

    // The picture: white paper, the score's blue line and its running median, the moves' orange points
    // and the player's green line.
    engine::Image image;
    std::string error;
    ASSERT_TRUE(backends::ReadPngFile(plot.string(), image, error)) << error;
    EXPECT_EQ(image.Width, 1200);
    EXPECT_EQ(image.Height, 600);
    int blue = 0;
    int orange = 0;
    int green = 0;
    int darkBlue = 0;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const engine::Rgba8 c = image.At(x, y);
            blue += c.R == 30 && c.G == 90 && c.B == 200 ? 1 : 0;
            orange += c.R == 230 && c.G == 120 && c.B == 20 ? 1 : 0;
            green += c.R == 40 && c.G == 160 && c.B == 70 ? 1 : 0;
            darkBlue += c.R == 10 && c.G == 30 && c.B == 90 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 100);
    EXPECT_GT(orange, 3 * 9);
    // The player's win rate (every level won: a line along the top) and the running median.
    EXPECT_GT(green, 100);
    EXPECT_GT(darkBlue, 100);
    std::filesystem::remove(plot);

    // A lost level fails the command and is named by its number.
    std::ofstream(file) << R"([{"no": 1, "data": [[1,2,1],[2,1,2]]}])";
    EXPECT_EQ(RunLevelTool({"stats", file.string()}, out, err), 1);
    EXPECT_NE(err.find("level 1: not winnable within 50 moves"), std::string::npos) << err;
    std::filesystem::remove(file);
}

TEST(LevelStatsTest, ScoreWeighsLengthPositionsTrapsAndThePlayersLosses) {
    PlayerModelResult none;
    PlayerModelResult half;
    half.Runs = 20;
    half.Wins = 10;
    PlayerModelResult all;
    all.Runs = 20;
    all.Wins = 20;
    struct Case {
        int Fewest;
        int Early;
        int Traps;
        std::uint64_t Positions;
        const PlayerModelResult& Player;
        double Score;
    };
    const Case cases[] = {
        {0, 0, 0, 1, none, 0.0},
        {10, 4, 0, 1024, none, 35.0},
        {10, 4, 1, 1024, none, 40.0},
        // Losing half the plays weighs 12.5; winning all of them nothing, as no plays at all.
        {10, 4, 1, 1024, half, 52.5},
        {10, 4, 1, 1024, all, 40.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(LevelStatistics::Score(c.Fewest, c.Early, c.Traps, c.Positions, c.Player), c.Score)
            << c.Fewest << " " << c.Traps << " " << c.Player.Wins << "/" << c.Player.Runs;
    }
    // A long forced level scores below a shorter open one.
    EXPECT_LT(LevelStatistics::Score(30, 2, 0, 31, all), LevelStatistics::Score(15, 8, 0, 100000, all));
}

// A level whose every first move still wins, but whose second moves hold a trap: the count of the
// first move alone misses it, the first three moves find it, and the simulated player's losses are
// the plays that walked into it.
TEST(LevelStatsTest, TrapsAreFoundAmongTheFirstFewMovesAndThePlayerIsSeenWalkingIntoThem) {
    const LevelData level = LevelData::FromTowers({{3, 2, 2}, {3, 3, 1}, {2, 1, 1}, {0, 0, 0}});
    StatsOptions firstOnly;
    firstOnly.TrapMoves = 1;
    firstOnly.PlayerRuns = 100;
    const LevelStats shallow = LevelStatistics::Measure(level, firstOnly);
    EXPECT_EQ(shallow.EarlyPositions, 3);
    EXPECT_EQ(shallow.Traps, 0);
    EXPECT_EQ(shallow.Player.Trapped, 0);

    StatsOptions three = firstOnly;
    three.TrapMoves = 3;
    const LevelStats deep = LevelStatistics::Measure(level, three);
    // Counted again by a brute force over the level's whole graph.
    EXPECT_EQ(deep.EarlyPositions, 8);
    EXPECT_EQ(deep.Traps, 1);
    EXPECT_EQ(deep.UndecidedTraps, 0);
    // Watching for traps changes no play.
    EXPECT_EQ(deep.Player.Wins, shallow.Player.Wins);
    EXPECT_GT(deep.Player.Trapped, 0);
    // A trap leaves no win, and here it is the only way this short level is lost.
    EXPECT_EQ(deep.Player.Trapped, deep.Player.Runs - deep.Player.Wins);
    EXPECT_GT(deep.Score,
              LevelStatistics::Score(deep.FewestMoves, deep.EarlyPositions, 0, deep.Positions, deep.Player));
}

// After "curve", levels are ordered by score and every tenth place of the file takes a breather.
// The fixed levels before it show every shape the curve deals, so that none waits as a new one.
TEST(LevelStatsTest, CurveOrdersByScoreWithABreatherEveryTenthLevel) {
    const std::string text =
        "level [[1,1,2],[2,2,0],[1,0,0]]\n"
        "level [[1,2,1,2],[3,3,1,2],[2,3,3,1],[0,0,0,0]]\n"
        "level [[2,1,1,2],[2,3,2,1],[1,3,3,3],[0,0,0,0],[0,0,0,0]]\n"
        "curve\n"
        "towers=5 height=3 kinds=3 empty=2 seed=4 count=6 min=4 max=9\n"
        "towers=5 height=4 kinds=3 empty=1 seed=4 count=6 min=6 max=14\n"
        "towers=4 height=3 kinds=2 empty=2 seed=9 count=2 min=2 max=4 breather=1\n";
    const GenerateReport report = LevelTool::GeneratePlan(text, "curve.txt", 50, 2);
    ASSERT_TRUE(report.Errors.empty()) << report.Errors.front();
    ASSERT_EQ(report.Levels.size(), 17u);
    EXPECT_EQ(report.Levels[0].Level.Towers, (Towers{{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}));
    std::vector<double> mainScores;
    for (size_t i = 3; i < report.Levels.size(); ++i) {
        const GeneratedLevel& level = report.Levels[i];
        SCOPED_TRACE("level " + std::to_string(i + 1));
        // Measured again from the level alone: the order rests on these figures.
        EXPECT_DOUBLE_EQ(level.Stats.Score, LevelStatistics::Measure(level.Level).Score);
        // Place 10 takes the first breather; the other one, left when the rest run out, closes the file.
        EXPECT_EQ(level.Breather, i + 1 == 10 || i + 1 == 17);
        if (!level.Breather) {
            mainScores.push_back(level.Stats.Score);
        }
    }
    EXPECT_TRUE(std::is_sorted(mainScores.begin(), mainScores.end()));
    // The same plan on one thread gives the same file.
    EXPECT_EQ(LevelTool::FormatLevelFile(LevelTool::GeneratePlan(text, "curve.txt", 50, 1).Levels, 1),
              LevelTool::FormatLevelFile(report.Levels, 1));
}

// A level that brings a new shape waits for the place before a breather, and one that would bring
// two new things (here a second row and a third kind) waits until a level has brought one.
TEST(LevelStatsTest, CurveBringsNewShapesOneAtATimeBeforeABreather) {
    const std::string text =
        "level [[1,1,2],[2,2,0],[1,0,0]]\n"
        "level [[2,1,1,2],[2,2,1,1],[0,0,0,0],[0,0,0,0]]\n"
        "curve\n"
        "towers=5 height=4 kinds=3 empty=2 seed=4 count=3 min=4 max=14\n"
        "towers=4 height=4 kinds=2 empty=2 seed=5 count=12 min=6 max=8\n"
        "towers=4 height=4 kinds=3 empty=1 seed=6 count=3 min=4 max=14\n"
        "towers=4 height=4 kinds=2 empty=2 seed=7 count=3 min=1 max=5 breather=1\n";
    const GenerateReport report = LevelTool::GeneratePlan(text, "shapes.txt", 50, 2);
    ASSERT_TRUE(report.Errors.empty()) << report.Errors.front();
    ASSERT_EQ(report.Levels.size(), 23u);
    std::vector<CurveLevel> curve;
    for (const GeneratedLevel& level : report.Levels) {
        curve.push_back(LevelStatistics::ForRules(level.Level, level.Stats));
    }
    const CurveRules::Report rules = CurveRules::Check(curve);
    // Three kinds on one row first, then the second row: each just before a breather.
    EXPECT_EQ(rules.NewShapes,
              (std::vector<std::string>{"level 2: height 4", "level 9: 3 kinds", "level 19: a second row"}));
    for (const std::string& broken : rules.Broken) {
        EXPECT_EQ(broken.find("new shape"), std::string::npos) << broken;
    }
    EXPECT_TRUE(report.Levels[9].Breather);
    EXPECT_TRUE(report.Levels[19].Breather);
    EXPECT_LT(report.Levels[9].Stats.Score, report.Levels[8].Stats.Score);
    EXPECT_LT(report.Levels[19].Stats.Score, report.Levels[18].Stats.Score);
}

// A request with trapping=1 keeps only deals the simulated player walks into a trap on, and a plan
// with a line "rules" fails when its output breaks the curve's rules.
TEST(LevelStatsTest, PlansAskForTrapsAndAreHeldToTheCurvesRules) {
    const std::string trapping = "towers=4 height=3 kinds=3 empty=1 seed=3 count=3 min=3 max=12 trapping=1\n";
    const GenerateReport report = LevelTool::GeneratePlan(trapping, "traps.txt", 50, 1);
    ASSERT_TRUE(report.Errors.empty()) << report.Errors.front();
    ASSERT_EQ(report.Levels.size(), 3u);
    for (const GeneratedLevel& level : report.Levels) {
        EXPECT_GE(LevelStatistics::Measure(level.Level).Player.TrapRate(), CurveRules::TrapRate)
            << LevelTool::FormatLevelFile({level}, 1);
    }
    // Without the key the same deals include levels the player never walks into a trap on.
    const GenerateReport plain = LevelTool::GeneratePlan(
        "towers=4 height=3 kinds=3 empty=1 seed=3 count=12 min=3 max=12\n", "plain.txt", 50, 1);
    ASSERT_TRUE(plain.Errors.empty()) << plain.Errors.front();
    EXPECT_TRUE(std::any_of(plain.Levels.begin(), plain.Levels.end(), [](const GeneratedLevel& level) {
        return LevelStatistics::Measure(level.Level).Player.TrapRate() < CurveRules::TrapRate;
    }));

    // Three levels are not the shipped opening, and no rule holds them to anything else.
    const GenerateReport held = LevelTool::GeneratePlan("rules\n" + trapping, "held.txt", 50, 1);
    ASSERT_FALSE(held.Errors.empty());
    EXPECT_EQ(
        held.Errors.front().rfind("held.txt: the curve breaks a rule: opening: the file has 3 levels", 0), 0u)
        << held.Errors.front();
    // A key given a value other than 0 or 1 is refused.
    EXPECT_FALSE(LevelTool::GeneratePlan("towers=4 height=3 kinds=3 empty=1 seed=3 count=1 trapping=2\n",
                                         "bad.txt", 50, 1)
                     .Errors.empty());
}

// Hand-picked levels: two short ones whose single trap a player walks into, and two longer ones of
// routine moves without a trap. The simulated player must find the first hard and the second merely
// long, and repeat its figures.
TEST(LevelStatsTest, TheSimulatedPlayerFindsTrapsHardAndRoutineLevelsMerelyLong) {
    struct Case {
        const char* Name;
        std::vector<std::vector<std::int32_t>> Towers;
        int Fewest;
        bool Trap;
    };
    const Case cases[] = {
        {"a trap in 10 moves", {{1, 2, 1, 2}, {3, 3, 1, 2}, {2, 3, 3, 1}, {0, 0, 0, 0}}, 10, true},
        {"a trap in 14 moves",
         {{4, 3, 3, 2}, {1, 1, 2, 1}, {3, 3, 4, 4}, {1, 4, 2, 2}, {0, 0, 0, 0}},
         14,
         true},
        {"routine, 18 moves",
         {{2, 2, 1, 2, 3, 2}, {3, 2, 1, 3, 1, 2}, {1, 3, 3, 3, 1, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
         18,
         false},
        {"routine, 21 moves",
         {{1, 2, 3, 4},
          {5, 4, 1, 4},
          {2, 5, 5, 2},
          {1, 2, 1, 6},
          {3, 3, 5, 3},
          {4, 6, 6, 6},
          {0, 0, 0, 0},
          {0, 0, 0, 0}},
         21,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const LevelData level = LevelData::FromTowers(c.Towers);
        const LevelStats stats = LevelStatistics::Measure(level);
        ASSERT_EQ(stats.FewestMoves, c.Fewest);
        EXPECT_EQ(stats.Traps > 0, c.Trap);
        const PlayerModelResult& player = stats.Player;
        EXPECT_EQ(player.Runs, 20);
        if (c.Trap) {
            EXPECT_LE(player.WinRate(), 0.5) << player.Wins;
        } else {
            EXPECT_EQ(player.Wins, player.Runs);
            // Longer than the shortest way, as a person plays, but well within the budget.
            EXPECT_GE(player.MedianMoves, c.Fewest);
            EXPECT_LT(player.MedianMoves, PlayerModel::Budget(c.Fewest));
        }
        const PlayerModelResult again = PlayerModel::Play(level, PlayerModel::Budget(c.Fewest));
        EXPECT_EQ(again.Wins, player.Wins);
        EXPECT_EQ(again.MedianMoves, player.MedianMoves);
    }
    // Another seed plays other games; a player without noise plays one game every time.
    PlayerModelOptions calm;
    calm.Noise = 0.0;
    const LevelData routine = LevelData::FromTowers(cases[2].Towers);
    const PlayerModelResult steady = PlayerModel::Play(routine, PlayerModel::Budget(18), calm);
    EXPECT_TRUE(steady.Wins == 0 || steady.Wins == steady.Runs) << steady.Wins;
    // Each play within its budget: a budget below the fewest moves is never met.
    EXPECT_EQ(PlayerModel::Play(routine, 17).Wins, 0);
}

}  // namespace
