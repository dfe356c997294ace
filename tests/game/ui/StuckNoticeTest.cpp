// What the player sees when the board can no longer be won, in the real game: the information
// text names the reason and retry, the way out, shows and pulses until the board is built anew.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/board/Level.h"
#include "game/board/StuckWatcher.h"
#include "game/board/Tower.h"
#include "game/ui/InfoText.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

using testing::FlowGame;
using testing::FlowOptions;

// Both levels go dead after tower 2's top hoop moves onto the empty tower 1 (and, as a first level
// must be, they can be won without lifting a hoop off tower 1, which the tutorial keeps still).
constexpr const char* DeadEndLevels = R"([{"no":1,"data":[[3,3,3,1],[0,0,0,0],[2,2,3,2],[1,2,1,1]]},)"
                                      R"({"no":2,"data":[[3,3,3,1],[0,0,0,0],[2,2,3,2],[1,2,1,1]]}])";

TEST(StuckNotice, SaysSoAndPulsesRetryUntilTheBoardIsBuiltAgain) {
    // The first level plays at once and hides retry; the second waits for its start screen.
    for (const int stored : {0, 1}) {
        SCOPED_TRACE("stored level " + std::to_string(stored));
        FlowGame game(FlowOptions().Levels(DeadEndLevels).Stored(stored));
        game.Start();
        UIManager& ui = *game.Manager().UIManager;
        if (stored > 0) {
            ui.StartScreen->OnTapToStartButtonClicked();
        }
        game.Step();
        ASSERT_EQ(GameManager::GameState(), State::Playing);
        GameScreen& screen = *ui.GameScreen;
        engine::ui::Button& retry = *screen.Retry;
        EXPECT_EQ(retry.GetGameObject().ActiveSelf(), stored > 0);

        Level& board = *game.Levels().CurrentLevel();
        board.TowerClicked(board.Towers()[2].Get());
        board.TowerClicked(board.Towers()[1].Get());
        game.StepSeconds(StuckWatcher::SettleSeconds + InfoFadeSeconds);
        EXPECT_EQ(ui.InfoText->GetText(), StuckWatcher::NoMovesText);
        EXPECT_GT(ui.InfoText->GetColor().A, 0.9f) << "the notice has faded in";
        EXPECT_EQ(ui.InfoText->Lines(),
                  (std::vector<std::string>{"No moves left.", "Tap retry to try again."}))
            << "one phrase a line";
        game.StepSeconds(4.0f);
        EXPECT_GT(ui.InfoText->GetColor().A, 0.9f) << "the notice stays while the board is stuck";
        EXPECT_TRUE(screen.IsRetryPulsing());
        EXPECT_TRUE(retry.GetGameObject().ActiveSelf()) << "the way out is always on offer";
        float widest = 1.0f;
        for (int frame = 0; frame < 60; ++frame) {
            game.Step();
            widest = std::max(widest, retry.GetTransform().LocalScale().x);
        }
        EXPECT_GT(widest, 1.1f) << "retry pulses";

        screen.OnRetryButtonClicked();
        game.Step(2);
        EXPECT_FALSE(screen.IsRetryPulsing());
        EXPECT_EQ(retry.GetTransform().LocalScale().x, 1.0f);
        Level* rebuilt = game.Levels().CurrentLevel();
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_NE(rebuilt, &board);
        EXPECT_EQ(rebuilt->GetGameObject().GetComponent<StuckWatcher>()->Reason(), StuckReason::None);
        game.StepSeconds(InfoFadeSeconds + 0.1f);
        EXPECT_LT(ui.InfoText->GetColor().A, 0.05f) << "the notice goes with the board";
    }
}

// Tower 2's top hoop onto the empty tower 1 leaves moves (tower 0 or 3 onto tower 2) but no win.
constexpr const char* NoWinLevels = R"([{"no":1,"data":[[1,2,3],[0,0,0],[1,3,1],[2,2,3]]},)"
                                    R"({"no":2,"data":[[1,2,3],[0,0,0],[1,3,1],[2,2,3]]}])";

// A board that can no longer be won but still has moves: the notice stays, on one line a phrase,
// until the player makes a move, which takes it and the pulse of retry away.
TEST(StuckNotice, StaysUntilThePlayerMovesAndKeepsOnePhraseALine) {
    FlowGame game(FlowOptions().Levels(NoWinLevels).Stored(1));
    game.Start();
    UIManager& ui = *game.Manager().UIManager;
    ui.StartScreen->OnTapToStartButtonClicked();
    game.Step();
    ASSERT_EQ(GameManager::GameState(), State::Playing);
    Level& board = *game.Levels().CurrentLevel();
    const StuckWatcher& watcher = *board.GetGameObject().GetComponent<StuckWatcher>();
    board.TowerClicked(board.Towers()[2].Get());
    board.TowerClicked(board.Towers()[1].Get());
    for (int frame = 0; frame < 300 && watcher.Reason() == StuckReason::None; ++frame) {
        game.Step();
    }
    ASSERT_EQ(watcher.Reason(), StuckReason::NoWin);
    game.StepSeconds(InfoFadeSeconds + 4.0f);
    EXPECT_EQ(ui.InfoText->GetText(), StuckWatcher::NoWinText);
    EXPECT_GT(ui.InfoText->GetColor().A, 0.9f) << "still there seconds later";
    EXPECT_EQ(ui.InfoText->Lines(),
              (std::vector<std::string>{"This board can't be won any more.", "Tap retry to try again."}));
    EXPECT_TRUE(ui.GameScreen->IsRetryPulsing());

    board.TowerClicked(board.Towers()[0].Get());
    board.TowerClicked(board.Towers()[2].Get());
    game.StepSeconds(InfoFadeSeconds * 0.8f);
    EXPECT_FALSE(ui.IsNoticeShown());
    EXPECT_LT(ui.InfoText->GetColor().A, 0.3f) << "the move takes the notice away";
    EXPECT_FALSE(ui.GameScreen->IsRetryPulsing());
}

}  // namespace
}  // namespace zolvane
