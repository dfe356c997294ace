#include <string>

#include <gtest/gtest.h>

#include "game/board/Level.h"
#include "game/board/ThemeManager.h"
#include "game/core/LevelSolver.h"
#include "game/scenes/Autoplay.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

using testing::FlowGame;
using testing::FlowOptions;

// The bot plans on the board as it stands; the same stacks must read the same whatever moved.
TEST(AutoplayBoardState, ReadsTheStacksAsTheLevelDataTheyCameFrom) {
    // The second level: the first must leave tower 1 alone for the tutorial, and this one needs it.
    const std::string levels =
        "[{\"no\":1,\"data\":[[1,1,2],[2,2,0],[1,0,0]]},{\"no\":2,\"data\":[[2,1,0],[1,2,0],[0,0,0]]}]";
    FlowGame game(FlowOptions().Levels(levels).Stored(1));
    game.Start();
    Level& board = *game.Levels().CurrentLevel();
    LevelData expected = *game.Levels().GetLevelData(1);
    EXPECT_EQ(Autoplay::BoardState(board).Towers, expected.Towers);

    for (const auto& [from, to] : {std::pair{0, 2}, std::pair{1, 0}, std::pair{1, 2}}) {
        board.TowerClicked(board.Towers()[static_cast<std::size_t>(from)].Get());
        board.TowerClicked(board.Towers()[static_cast<std::size_t>(to)].Get());
        ASSERT_TRUE(expected.MoveItem(from, to));
        EXPECT_EQ(Autoplay::BoardState(board).Towers, expected.Towers) << from << " -> " << to;
    }
}

class AutoplayInBothLooks : public ::testing::TestWithParam<const char*> {};

// The bot plays the first ten levels through the real scenes with scripted touches: every level is
// won in the fewest moves the solver knows, so no drag or tap of the bot went astray.
TEST_P(AutoplayInBothLooks, WinsTheFirstTenLevelsInTheFewestMoves) {
    FlowGame game(FlowOptions().WithTheme(GetParam()));
    game.Start();
    ASSERT_EQ(game.Manager().StartupError(), "");
    ASSERT_EQ(game.Manager().ThemeManager->CurrentlySelectedTheme->name, GetParam());

    constexpr int Levels = 10;
    Autoplay bot(*game.Session);
    const AutoplayResult result = bot.Play(Levels);
    ASSERT_TRUE(result.Ok) << result.Problem;
    ASSERT_EQ(result.Levels.size(), static_cast<std::size_t>(Levels));

    LevelSolverOptions options;
    options.WantSolution = false;
    const LevelSolver solver(options);
    for (int i = 0; i < Levels; ++i) {
        const AutoplayLevelReport& level = result.Levels[static_cast<std::size_t>(i)];
        EXPECT_EQ(level.LevelNo, i);
        const LevelSolveResult fewest = solver.Solve(*game.Levels().GetLevelData(i));
        ASSERT_TRUE(fewest.IsWinnable());
        EXPECT_EQ(level.Moves, fewest.FewestMoves) << "level " << i;
        EXPECT_GT(level.Seconds, 0.0);
    }
    EXPECT_EQ(game.Levels().CurrentLevelNo(), Levels);
    EXPECT_EQ(GameManager::GameState(), State::Won);
}

// With every level picked for help, the bot takes its first move back and, where a move then open
// loses the board, makes it and takes the stuck notice's rewind; it still wins every level.
TEST(Autoplay, UndoesAndRewindsAndStillWins) {
    FlowGame game;
    game.Start();
    constexpr int Levels = 8;
    Autoplay bot(*game.Session);
    bot.HelpShare = 1.0f;
    bot.HelpSeed = 3;
    const AutoplayResult result = bot.Play(Levels);
    ASSERT_TRUE(result.Ok) << result.Problem;
    ASSERT_EQ(result.Levels.size(), static_cast<std::size_t>(Levels));
    EXPECT_EQ(game.Levels().CurrentLevelNo(), Levels);
    // Level 1's hand shows no undo, and a level won in one move has no second move to help at;
    // every other level is helped.
    int helped = 0;
    for (int i = 1; i < Levels; ++i) {
        helped += result.Levels[static_cast<std::size_t>(i)].Moves > 1 ? 1 : 0;
    }
    EXPECT_EQ(result.Undos, helped);
    EXPECT_GT(helped, Levels / 2);
    EXPECT_GT(result.Rewinds, 0);
    EXPECT_GT(game.Logged("Sending Analytics: Rewind,") ? 1 : 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, AutoplayInBothLooks, ::testing::Values("def", "Paper"),
                         [](const ::testing::TestParamInfo<const char*>& look) {
                             return std::string(look.param);
                         });

}  // namespace
}  // namespace zolvane
