#include <string>

#include <gtest/gtest.h>

#include "engine/scene/World.h"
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

// The rewind's search is bounded in real seconds and answers one position a frame at best, while
// the bot's frames come as fast as the machine allows: the bot must wait for the search as long as
// the game lets it run, not for a number of frames. Here the one move that loses the board is
// followed by hundreds of moves back and forth, each a lost position the search has to look at in a
// frame of its own: far more frames than any step of the bot otherwise waits.
TEST(Autoplay, WaitsForARewindSearchThatTakesManyFrames) {
    const std::string levels =
        "[{\"no\":1,\"data\":[[1,1,2],[2,2,0],[1,0,0]]},{\"no\":2,\"data\":[[0,0,0],[2,1,2],[2,1,1]]}]";
    FlowGame game(FlowOptions().Levels(levels).Stored(1));
    game.Start();
    game.Manager().StartLevel();
    game.Step();
    Level& board = *game.Levels().CurrentLevel();
    const LevelData start = board.History().Start().Copy();
    const auto move = [&](int from, int to) {
        board.TowerClicked(board.Towers()[static_cast<std::size_t>(from)].Get());
        board.TowerClicked(board.Towers()[static_cast<std::size_t>(to)].Get());
    };
    // Tower 1's top 2 onto the empty tower leaves the 2 under tower 2's 1s buried for good.
    move(1, 0);
    constexpr int Shuttles = 400;
    for (int i = 0; i < Shuttles; ++i) {
        move(2, 1);
        move(1, 2);
    }
    ASSERT_EQ(board.History().Size(), 1 + 2 * Shuttles);
    const int framesOfAStep = static_cast<int>(Autoplay::StepTimeout / engine::World::DefaultStep) + 1;
    ASSERT_GT(board.History().Size(), framesOfAStep) << "the search must need more frames than a step";

    Autoplay bot(*game.Session);
    std::string problem;
    ASSERT_TRUE(bot.TakeRewind(problem)) << problem;
    EXPECT_EQ(Autoplay::BoardState(board).Towers, start.Towers);
    EXPECT_TRUE(board.History().IsEmpty());
    EXPECT_EQ(GameManager::GameState(), State::Playing);
}

INSTANTIATE_TEST_SUITE_P(Looks, AutoplayInBothLooks, ::testing::Values("def", "Paper"),
                         [](const ::testing::TestParamInfo<const char*>& look) {
                             return std::string(look.param);
                         });

}  // namespace
}  // namespace zolvane
