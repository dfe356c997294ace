// The rating prompt as the game opens it after a win: when it comes, what it remembers, and that
// it lies over every screen and the board while it is open.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/ui/RatePopup.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/ScreensTestSupport.h"

namespace zolvane {
namespace {

using testing::OpenSpace;
using testing::ScreensGame;
using testing::Stored;

std::optional<int> RatedOnce(ScreensGame& game) {
    engine::Preferences& prefs = game.World().GetPreferences();
    if (!prefs.HasKey(GameManager::RatedOnceKey)) {
        return std::nullopt;
    }
    return prefs.GetInt(GameManager::RatedOnceKey);
}

// Starts the level on the start screen with a touch, wins it and waits for the win screen.
void PlayAndWin(ScreensGame& game) {
    if (GameManager::GameState() != State::Playing) {
        testing::Tap(game.World(), OpenSpace);
    }
    ASSERT_EQ(GameManager::GameState(), State::Playing);
    game.WinAndWait();
    ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Win);
}

// The button that leads on from the win screen: the next level, or once the gift screen has run
// its step, its continue or (with the gift on offer) its give-up.
engine::ui::Button& WayOn(ScreensGame& game) {
    UIManager& ui = game.Ui();
    if (game.Manager().GetCurrentLevel() < WinScreen::FirstGiftLevel) {
        return *ui.WinScreen->NextLevel;
    }
    GiftScreen& gift = *ui.GiftScreen;
    // A full bar offers the gift, and the give-up shows a moment after the offer.
    for (int frame = 0; frame < 240 && !gift.TapToContinue->GetGameObject().ActiveInHierarchy() &&
                        !gift.LoseGift->GetGameObject().ActiveInHierarchy();
         ++frame) {
        game.Step();
    }
    return gift.TapToContinue->GetGameObject().ActiveInHierarchy() ? *gift.TapToContinue : *gift.LoseGift;
}

bool UnderPopup(ScreensGame& game, const RatePopup& popup, glm::vec2 point) {
    const engine::GameObject* hit = engine::ui::UiSystem::Of(game.World()).Raycast(point);
    return hit && hit->GetTransform().IsChildOf(popup.GetTransform());
}

std::size_t PopupCount(ScreensGame& game) {
    return game.World().FindObjectsOfType<RatePopup>(true).size();
}

// Closing without an answer stores nothing: the prompt comes back at the next asking level, and
// only there. While it is open it takes the touch meant for the button under it.
TEST(RatePopupInPlay, ClosedAfterTheFourthWinItComesBackAfterTheTwentyFifthAndNotBetween) {
    ScreensGame game(Stored(3));
    for (int advanced = 4; advanced <= 26; ++advanced) {
        SCOPED_TRACE("advanced level number " + std::to_string(advanced));
        PlayAndWin(game);
        ASSERT_EQ(game.Manager().LevelManager->CurrentLevelNo(), advanced);
        RatePopup* popup = game.Ui().OpenRatePopup();
        const bool asked = advanced == 4 || advanced == 25;
        ASSERT_EQ(popup != nullptr, asked);
        EXPECT_EQ(PopupCount(game), asked ? 1u : 0u);
        engine::ui::Button& wayOn = WayOn(game);
        ASSERT_TRUE(wayOn.GetGameObject().ActiveInHierarchy());
        if (popup) {
            EXPECT_FALSE(popup->IsVoluntary());
            // Near the button's right end, clear of the prompt's own rate button.
            const engine::RectF area = engine::ui::RectOf(wayOn.GetGameObject())->ScreenRect();
            const glm::vec2 onWayOn{area.X + area.Width * 0.95f, area.Y + area.Height * 0.5f};
            EXPECT_TRUE(UnderPopup(game, *popup, onWayOn));
            const Level* board = game.Manager().LevelManager->CurrentLevel();
            testing::Tap(game.World(), onWayOn);
            ASSERT_EQ(game.Ui().OpenRatePopup(), popup) << "the touch pressed a control of the prompt";
            EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Win) << "the touch went through the prompt";
            EXPECT_EQ(game.Manager().LevelManager->CurrentLevel(), board);

            engine::Handle<RatePopup> handle(popup);
            testing::WaitOutPressGuard(game.World());
            testing::Tap(game.World(), popup->CloseButton->GetGameObject());
            EXPECT_FALSE(handle) << "the closed prompt is destroyed";
            EXPECT_EQ(PopupCount(game), 0u);
            EXPECT_EQ(game.Ui().OpenRatePopup(), nullptr);
            EXPECT_EQ(RatedOnce(game), std::nullopt);
        }
        testing::Tap(game.World(), wayOn.GetGameObject());
        ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    }
}

TEST(RatePopupInPlay, AfterTheFourthWinOnlyUntilThePlayerHasAnsweredAndNeverTwiceAtOnce) {
    struct Case {
        const char* Name;
        std::optional<int> Stored;
        bool Asked;
    };
    const Case cases[] = {
        {"never answered", std::nullopt, true},
        {"the unanswered marker", -1, true},
        {"answered", 1, false},
        {"any other value counts as an answer", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreensGame game(Stored(3, c.Stored));
        PlayAndWin(game);
        RatePopup* popup = game.Ui().OpenRatePopup();
        EXPECT_EQ(popup != nullptr, c.Asked);
        // A request of the player's own while the prompt is open does not stack a second one, and
        // one after an answer makes none.
        game.Ui().ShowRatePopup(true);
        game.Step();
        EXPECT_EQ(PopupCount(game), c.Asked ? 1u : 0u);
        EXPECT_EQ(game.Ui().OpenRatePopup(), popup);
        if (popup) {
            EXPECT_FALSE(popup->IsVoluntary()) << "still the prompt the win opened";
        }
        EXPECT_EQ(RatedOnce(game), c.Stored);
    }
}

// An answer from the live prompt, good or bad, is remembered: the prompt is gone and is not made
// again at the next asking level nor on the player's own request.
TEST(RatePopupInPlay, AnAnswerFromTheLivePromptIsRememberedAndThePromptNeverReturns) {
    struct Case {
        const char* Name;
        int Star;  // index tapped before rating
        bool Comment;
    };
    const Case cases[] = {{"five stars", 4, false}, {"two stars and a comment", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreensGame game(Stored(3));
        PlayAndWin(game);
        RatePopup* popup = game.Ui().OpenRatePopup();
        ASSERT_NE(popup, nullptr);
        engine::Handle<RatePopup> handle(popup);
        testing::WaitOutPressGuard(game.World());
        testing::Tap(game.World(), popup->StarButtons[static_cast<std::size_t>(c.Star)]->GetGameObject());
        testing::Tap(game.World(), popup->RateButton->GetGameObject());
        if (c.Comment) {
            ASSERT_TRUE(handle);
            testing::Tap(game.World(), popup->CommentText->GetTransform().Parent()->GetGameObject());
            testing::Type(game.World(), "More levels with four colours");
            testing::Tap(game.World(), popup->CommentSubmitButton->GetGameObject());
            EXPECT_EQ(game.Bridge->CallsOf(sdk::android::JavaCallKind::CallStatic, "sendMail").size(), 1u);
        }
        const std::vector<std::string>& urls = game.World().GetApplication().RecordedUrls();
        EXPECT_EQ(std::count(urls.begin(), urls.end(), testing::StorePage), c.Comment ? 0 : 1);
        EXPECT_EQ(RatedOnce(game), 1);
        EXPECT_FALSE(handle) << "the answered prompt is destroyed";
        EXPECT_EQ(PopupCount(game), 0u);

        testing::Tap(game.World(), WayOn(game).GetGameObject());
        ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
        game.Manager().LevelManager->SetCurrentLevelNo(24);
        game.Manager().CreateLevel();
        PlayAndWin(game);
        EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), 25);
        game.Ui().ShowRatePopup(true);
        game.Step();
        EXPECT_EQ(PopupCount(game), 0u);
        EXPECT_EQ(game.Ui().OpenRatePopup(), nullptr);
    }
}

// The prompt opens with the win screen, its rate button where "Next level" was and five stars lit:
// a reflex tap on it, or a press that was already down when it appeared, must not rate. Only a
// press that begins once the prompt has been up a moment does.
TEST(RatePopupInPlay, ATapMeantForTheScreenBelowNeverRates) {
    struct Case {
        const char* Name;
        bool PressBeforeItAppears;
        float SecondsBeforePress;  // after the prompt appears
        float SecondsHeld;
        bool Rates;
    };
    const Case cases[] = {
        {"a reflex tap at once", false, 0.0f, 0.05f, false},
        {"a tap just inside the first half second", false, 0.4f, 0.05f, false},
        {"a press in the first half second released after it", false, 0.3f, 0.5f, false},
        {"a press held from before it appeared", true, 0.0f, 1.0f, false},
        {"a tap after the first half second", false, 0.6f, 0.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreensGame game(Stored(3));
        testing::Tap(game.World(), OpenSpace);
        ASSERT_EQ(GameManager::GameState(), State::Playing);
        game.Manager().OnLevelWin();
        // The prompt comes 1.5 s after the win, with the win screen.
        game.StepSeconds(1.3f);
        ASSERT_EQ(game.Ui().OpenRatePopup(), nullptr);
        engine::Input& input = engine::Input::Of(game.World());
        if (c.PressBeforeItAppears) {
            input.ScriptPress(0, {270.0f, 650.0f});
            game.Step();
        }
        for (int frame = 0; frame < 60 && !game.Ui().OpenRatePopup(); ++frame) {
            game.Step();
        }
        RatePopup* popup = game.Ui().OpenRatePopup();
        ASSERT_NE(popup, nullptr);
        engine::Handle<RatePopup> handle(popup);
        const glm::vec2 rate = testing::CentreOf(popup->RateButton->GetGameObject());
        if (c.PressBeforeItAppears) {
            input.ScriptMove(0, rate);
        } else {
            game.StepSeconds(c.SecondsBeforePress);
            input.ScriptPress(0, rate);
        }
        game.StepSeconds(c.SecondsHeld);
        input.ScriptRelease(0, rate);
        game.Step(3);
        const std::vector<std::string>& urls = game.World().GetApplication().RecordedUrls();
        EXPECT_EQ(std::count(urls.begin(), urls.end(), testing::StorePage), c.Rates ? 1 : 0);
        EXPECT_EQ(RatedOnce(game), c.Rates ? std::optional<int>(1) : std::nullopt);
        EXPECT_EQ(static_cast<bool>(handle), !c.Rates);
        if (handle) {
            // The prompt takes presses once its first moment is over and the old finger has lifted.
            testing::WaitOutPressGuard(game.World());
            testing::Tap(game.World(), popup->RateButton->GetGameObject());
            EXPECT_EQ(RatedOnce(game), 1);
        }
    }
}

// A point on a tower that holds hoops, where a press picks up its top hoop.
std::optional<glm::vec2> TowerPoint(ScreensGame& game) {
    const Level* board = game.Manager().LevelManager->CurrentLevel();
    engine::Camera* camera = engine::Camera::MainOf(game.World());
    if (!board || !camera) {
        return std::nullopt;
    }
    for (const auto& tower : board->Towers()) {
        if (tower && tower->ItemStack.Count() > 0 && tower->Collider() && tower->Collider()->Enabled()) {
            const glm::vec3 at = camera->WorldToScreenPoint(tower->Collider()->WorldBounds().Center);
            return glm::vec2{at.x, at.y};
        }
    }
    return std::nullopt;
}

// The prompt (here one the player asked for during play) is drawn over every screen, the loading
// screen included, and neither the game screen's buttons nor the board's input controller get a
// touch through it. Without it the same touches work, so the fixture itself is sound.
TEST(RatePopupInPlay, ThePromptTakesEveryTouchFromTheScreensAndTheBoardBelow) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "prompt open" : "no prompt");
        ScreensGame game(Stored(2));
        testing::Tap(game.World(), OpenSpace);
        ASSERT_EQ(GameManager::GameState(), State::Playing);
        if (open) {
            game.Ui().ShowRatePopup(true);
            game.Step();
            RatePopup* popup = game.Ui().OpenRatePopup();
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(popup->IsVoluntary());
            game.Ui().SetLoadingScreenVisible(true);
            game.Step();
            for (const glm::vec2 point :
                 {glm::vec2{270.0f, 480.0f}, glm::vec2{10.0f, 10.0f}, glm::vec2{530.0f, 950.0f}}) {
                EXPECT_TRUE(UnderPopup(game, *popup, point)) << point.x << ", " << point.y;
            }
            game.Ui().SetLoadingScreenVisible(false);
            game.Step();
        }

        const std::optional<glm::vec2> tower = TowerPoint(game);
        ASSERT_TRUE(tower);
        engine::Input& input = engine::Input::Of(game.World());
        input.ScriptPress(0, *tower);
        game.Step(5);
        input.ScriptMove(0, *tower + glm::vec2{0.0f, -40.0f});
        game.Step(3);
        EXPECT_EQ(game.Manager().LevelManager->TowerItemMover->IsDragging(), !open);
        input.ScriptCancel(0);
        game.Step(30);

        const Level* board = game.Manager().LevelManager->CurrentLevel();
        testing::Tap(game.World(), game.Ui().GameScreen->Retry->GetGameObject());
        EXPECT_EQ(game.Manager().LevelManager->CurrentLevel() != board, !open) << "retry";
        EXPECT_EQ(game.Ui().CurrentScreen(), open ? UIScreens::Game : UIScreens::Start);
    }
}

}  // namespace
}  // namespace zolvane
