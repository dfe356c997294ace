#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/board/Level.h"
#include "game/scenes/Autoplay.h"
#include "game/scenes/Monkey.h"
#include "game/ui/UIManager.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

using testing::FlowGame;
using testing::FlowOptions;

auto Counts(const MonkeyReport& r) {
    return std::tuple{r.Frames, r.Taps,    r.Drags,         r.MultiTouches,
                      r.Keys,   r.Resizes, r.Interruptions, r.Hitches};
}

// What a monkey run left behind: its report, where the game stands and everything the game logged.
struct RunTrace {
    MonkeyReport Report;
    int LevelNo = 0;
    State GameState = State::WaitingToStart;
    std::vector<std::vector<std::int32_t>> Board;
    std::vector<std::string> Log;
};

RunTrace RunMonkey(const char* look, std::uint32_t seed, int frames) {
    RunTrace trace;
    FlowGame game(FlowOptions().WithTheme(look));
    game.Start();
    Monkey monkey(*game.Session, seed);
    trace.Report = monkey.Run(frames);
    trace.LevelNo = game.Levels().CurrentLevelNo();
    trace.GameState = GameManager::GameState();
    if (const Level* board = game.Levels().CurrentLevel()) {
        trace.Board = Autoplay::BoardState(*board).Towers;
    }
    trace.Log = game.LogLines();
    return trace;
}

class MonkeyInBothLooks : public ::testing::TestWithParam<const char*> {};

// A seed stands for one run: the same seed sends the same input, and the game answers it the same
// way, to the last log line; another seed is another run.
TEST_P(MonkeyInBothLooks, TheSameSeedRepeatsTheRun) {
    constexpr int Frames = 1500;
    const RunTrace first = RunMonkey(GetParam(), 21, Frames);
    const RunTrace again = RunMonkey(GetParam(), 21, Frames);
    const RunTrace other = RunMonkey(GetParam(), 22, Frames);

    EXPECT_EQ(first.Report.Frames, Frames);
    // The run really played: hoops moved and the screen changed shape.
    EXPECT_GT(first.Report.Taps + first.Report.Drags, 50);
    EXPECT_GT(first.Report.Resizes, 0);
    EXPECT_EQ(Counts(first.Report), Counts(again.Report));
    EXPECT_EQ(first.LevelNo, again.LevelNo);
    EXPECT_EQ(first.GameState, again.GameState);
    EXPECT_EQ(first.Board, again.Board);
    EXPECT_EQ(first.Log, again.Log);
    EXPECT_NE(Counts(first.Report), Counts(other.Report));
}

// However the monkey left the game (a level won, a tower selected, the screen another shape), a
// player can go on: the bot then wins two levels in a row.
TEST_P(MonkeyInBothLooks, LeavesAGameThatCanStillBePlayed) {
    for (const std::uint32_t seed : {3u, 4u, 5u}) {
        FlowGame game(FlowOptions().WithTheme(GetParam()));
        game.Start();
        Monkey monkey(*game.Session, seed);
        monkey.Run(1200);
        const int before = game.Levels().CurrentLevelNo();
        Autoplay bot(*game.Session);
        const AutoplayResult result = bot.Play(2);
        ASSERT_TRUE(result.Ok) << "seed " << seed << ": " << result.Problem << " (state "
                               << ToString(GameManager::GameState()) << ", screen "
                               << ToString(game.Manager().UIManager->CurrentScreen()) << ")";
        EXPECT_EQ(game.Levels().CurrentLevelNo(), before + 2) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, MonkeyInBothLooks, ::testing::Values("def", "Paper"),
                         [](const ::testing::TestParamInfo<const char*>& look) {
                             return std::string(look.param);
                         });

}  // namespace
}  // namespace zolvane
