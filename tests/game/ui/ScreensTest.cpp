#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/Autoplay.h"
#include "game/ui/UIManager.h"
#include "tests/game/ui/ScreensTestSupport.h"

namespace zolvane {
namespace {

using testing::OpenSpace;
using testing::ScreensGame;
using testing::ScreensGameOptions;
using testing::Stored;

void TapToStart(ScreensGame& game) {
    testing::Tap(game.World(), OpenSpace);
}

// A null component counts as not active. ActiveSelf reads the object's own switch, not whether a
// parent hides it.
bool Active(const engine::Component* screen) {
    return screen && screen->GetGameObject().ActiveSelf();
}

std::string BoardName(ScreensGame& game) {
    return game.Manager().LevelManager->CurrentLevel()->GetGameObject().Name();
}

// Where an element comes in the interface's drawing order: its root canvas's sorting order, then
// its place in a walk of the canvas's hierarchy (a canvas draws its elements in hierarchy order).
std::pair<int, int> DrawOrder(const engine::GameObject& element) {
    const engine::Transform* root = &element.GetTransform();
    while (root->Parent()) {
        root = root->Parent();
    }
    const auto* canvas = root->GetGameObject().GetComponent<engine::ui::Canvas>();
    int index = 0;
    int found = -1;
    std::vector<const engine::Transform*> stack{root};
    while (!stack.empty() && found < 0) {
        const engine::Transform* t = stack.back();
        stack.pop_back();
        if (t == &element.GetTransform()) {
            found = index;
        }
        ++index;
        for (int i = t->ChildCount() - 1; i >= 0; --i) {
            stack.push_back(t->GetChild(i));
        }
    }
    return {canvas ? canvas->SortingOrder() : 0, found};
}

bool DrawnBefore(const engine::GameObject& a, const engine::GameObject& b) {
    return DrawOrder(a) < DrawOrder(b);
}

TEST(Screens, TheFirstSwitchShowsTheStartScreenAgainAndTheTouchItselfStartsTheLevel) {
    // The stored number counts from zero while the label counts from one: Stored(2) shows "Level
    // 3".
    ScreensGame game(Stored(2));
    UIManager& ui = game.Ui();
    // The screen manager's own first switch, then the one of the level being created.
    EXPECT_EQ(game.Switches(), std::vector<std::string>(2, "Hiding Start Screen, Showing Start Screen"));
    EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
    EXPECT_TRUE(Active(ui.StartScreen.Get()));
    for (const engine::Component* hidden : std::initializer_list<const engine::Component*>{
             ui.GameScreen.Get(), ui.WinScreen.Get(), ui.GiftScreen.Get(), ui.SkinScreen.Get(),
             ui.LoadingScreen.Get()}) {
        EXPECT_FALSE(Active(hidden)) << hidden->Name();
    }
    // The level label is lent to the start screen while it shows.
    EXPECT_EQ(ui.GameScreen->LevelNoText->GetTransform().Parent(), &ui.StartScreen->GetTransform());
    EXPECT_EQ(ui.GameScreen->LevelNoText->GetText(), "Level 3");
    EXPECT_TRUE(ui.StartScreen->GemCountWrapper->ActiveSelf());

    // Only the press: the level must start before the finger lifts.
    engine::Input::Of(game.World()).ScriptPress(0, OpenSpace);
    // The step comes between press and release; with the release scripted first, the test could
    // not tell a start on touch from a start on lift.
    game.Step();
    EXPECT_EQ(GameManager::GameState(), State::Playing);
    // One touch logs two switches: the first leaves the start screen, the second goes from the
    // game screen to itself. The list is compared whole, so a dropped or extra switch fails.
    EXPECT_EQ(game.Switches(),
              (std::vector<std::string>{
                  "Hiding Start Screen, Showing Start Screen", "Hiding Start Screen, Showing Start Screen",
                  "Hiding Start Screen, Showing Game Screen", "Hiding Game Screen, Showing Game Screen"}));
    EXPECT_EQ(ui.CurrentScreen(), UIScreens::Game);
    EXPECT_FALSE(Active(ui.StartScreen.Get()));
    EXPECT_TRUE(Active(ui.GameScreen.Get()));
    EXPECT_FALSE(ui.StartScreen->GemCountWrapper->ActiveSelf());
    EXPECT_EQ(ui.GameScreen->LevelNoText->GetTransform().Parent(), &ui.GameScreen->GetTransform());
    engine::Input::Of(game.World()).ScriptRelease(0, OpenSpace);
    game.Step();
}

TEST(Screens, RetryFromTheSecondLevelOnAndSkipOnlyWhileAVideoIsOffered) {
    struct Case {
        const char* Name;
        int Stored;
        bool Offered;
        bool Retry;
        bool Skip;
    };
    const Case cases[] = {
        {"first level, video ready", 0, true, false, false},
        {"second level, video ready", 1, true, true, true},
        {"second level, no video", 1, false, true, false},
        {"seventh level, video ready", 6, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreensGameOptions options = Stored(c.Stored, 1);
        options.SkipOffered = c.Offered;
        ScreensGame game(options);
        // With stored level 0 the game is already on the game screen, so no tap is needed; the
        // assertion on the current screen below holds for both ways in.
        if (c.Stored != 0) {
            TapToStart(game);
        }
        GameScreen& screen = *game.Ui().GameScreen;
        ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Game);
        EXPECT_EQ(screen.Retry->GetGameObject().ActiveSelf(), c.Retry);
        EXPECT_EQ(screen.Skip->GetGameObject().ActiveSelf(), c.Skip);

        if (c.Skip) {
            testing::Tap(game.World(), screen.Skip->GetGameObject());
            EXPECT_FALSE(screen.Skip->GetGameObject().ActiveSelf()) << "hidden at once";
            // Tapping Skip asks for a video and nothing more: one Skip reward is requested, and
            // the level number stays as it was.
            EXPECT_EQ(game.Ads->Requested, std::vector<RewardType>{RewardType::Skip});
            EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), c.Stored) << "no win before the reward";
        }
        if (c.Retry) {
            const std::string board = BoardName(game);
            // Cleared so that the count of one below covers the vibration of the retry tap alone.
            game.Bridge->ClearCalls();
            testing::Tap(game.World(), screen.Retry->GetGameObject());
            EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
            EXPECT_EQ(BoardName(game), board);
            const auto vibrations = game.Bridge->CallsOf(sdk::android::JavaCallKind::CallMethod, "vibrate");
            ASSERT_EQ(vibrations.size(), 1u);
            EXPECT_EQ(std::get<int>(vibrations[0].Args.at(0)), 128) << "a medium impact";
        }
    }
}

// The level number is advanced before the win screen reads it: the first four wins offer the
// next-level button, every later one lays the gift screen over the win screen with its continue.
TEST(Screens, TheWinScreenOffersTheNextLevelForFourWinsThenTheGiftScreensContinue) {
    struct Case {
        int Advanced;
        bool Gift;
    };
    const Case cases[] = {{1, false}, {2, false}, {4, false}, {5, true}, {6, true}, {10, true}, {26, true}};
    for (const Case& c : cases) {
        const int won = c.Advanced - 1;
        SCOPED_TRACE("advanced level number " + std::to_string(c.Advanced));
        ScreensGame game(Stored(won, 1));
        if (won != 0) {
            TapToStart(game);
        }
        UIManager& ui = game.Ui();
        WinScreen& win = *ui.WinScreen;
        GiftScreen& gift = *ui.GiftScreen;
        game.Manager().OnLevelWin();
        game.StepSeconds(0.45f);
        EXPECT_EQ(win.Confetti(), nullptr);
        game.StepSeconds(0.1f);
        engine::Handle<engine::GameObject> confetti = win.Confetti();
        ASSERT_TRUE(confetti) << "confetti half a second after the win";
        game.StepSeconds(0.96f);
        ASSERT_EQ(ui.CurrentScreen(), UIScreens::Win);
        auto* group = win.GetGameObject().GetComponent<engine::ui::CanvasGroup>();
        EXPECT_LT(group->Alpha(), 0.5f) << "fading in";
        game.StepSeconds(0.35f);
        EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
        EXPECT_TRUE(Active(&win)) << "the win screen stays under the gift screen";
        EXPECT_TRUE(confetti);
        EXPECT_EQ(win.NextLevel->GetGameObject().ActiveSelf(), !c.Gift);
        EXPECT_EQ(Active(&gift), c.Gift);
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Win) << "the gift screen is never the current screen";

        if (c.Gift) {
            // The bar runs its step first; the first gift is offered at once, its give-up after it.
            game.StepSeconds(GiftScreen::ProgressSeconds + 0.1f);
        }
        engine::ui::Button& wayOn = !c.Gift                                   ? *win.NextLevel
                                    : c.Advanced == WinScreen::FirstGiftLevel ? *gift.LoseGift
                                                                              : *gift.TapToContinue;
        ASSERT_TRUE(wayOn.GetGameObject().ActiveInHierarchy());
        if (c.Gift) {
            EXPECT_FLOAT_EQ(gift.GetGameObject().GetComponent<engine::ui::CanvasGroup>()->Alpha(), 1.0f);
        }
        // The confetti falls behind the screens' buttons and labels, not over them.
        EXPECT_TRUE(DrawnBefore(*confetti, wayOn.GetGameObject())) << "confetti over the way on";
        const engine::Transform* title = win.GetTransform().Find("Content/Head/Title");
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(DrawnBefore(*confetti, title->GetGameObject())) << "confetti over the title";
        // Nothing lies over the button that leads on: a touch on it reaches it.
        engine::GameObject* hit =
            engine::ui::UiSystem::Of(game.World()).Raycast(testing::CentreOf(wayOn.GetGameObject()));
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->GetTransform().IsChildOf(wayOn.GetTransform())) << hit->Name();

        testing::Tap(game.World(), wayOn.GetGameObject());
        EXPECT_FALSE(confetti) << "hiding the win screen destroys the confetti";
        EXPECT_EQ(win.Confetti(), nullptr);
        EXPECT_FALSE(Active(&win));
        EXPECT_FALSE(Active(&gift));
        EXPECT_EQ(wayOn.GetTransform().LocalScale(), glm::vec3(1.0f)) << "the pulse stops";
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
        EXPECT_EQ(BoardName(game), "Level #" + std::to_string(c.Advanced));
        EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), c.Advanced);
    }

    // Without confetti, hiding the win screen touches nothing else.
    ScreensGame game(Stored(2, 1));
    game.Ui().ChangeScreen(UIScreens::Win);
    game.Step();
    const std::size_t objects = game.World().ObjectCount();
    game.Ui().ChangeScreen(UIScreens::Start);
    game.Step();
    EXPECT_EQ(game.World().ObjectCount(), objects);
}

// The pulse of "Tap to start" and the moving hand, as a picture of where they are.
struct Invitation {
    float PromptScale;
    glm::vec2 HandAt;
    bool operator==(const Invitation&) const = default;
};

Invitation InvitationNow(ScreensGame& game) {
    const StartScreen& start = *game.Ui().StartScreen;
    return {start.TapToStartPrompt->LocalScale().x, start.Hand->AnchoredPosition()};
}

// How many of `frames` frames moved the prompt and how many moved the hand.
std::pair<int, int> InvitationMoves(ScreensGame& game, int frames) {
    int prompt = 0;
    int hand = 0;
    Invitation last = InvitationNow(game);
    for (int i = 0; i < frames; ++i) {
        game.Step();
        const Invitation now = InvitationNow(game);
        prompt += now.PromptScale != last.PromptScale ? 1 : 0;
        hand += now.HandAt != last.HandAt ? 1 : 0;
        last = now;
    }
    return {prompt, hand};
}

// A new board stops every animation; each return to the start screen (next level, retry) must set
// the prompt pulsing and the hand moving again, not only the first start screen of a session.
TEST(Screens, TheTapToStartPromptAndItsHandMoveOnEveryStartScreen) {
    ScreensGame game(Stored(2));
    const auto moving = [](std::pair<int, int> moves) { return moves.first > 60 && moves.second > 60; };
    EXPECT_TRUE(moving(InvitationMoves(game, 120))) << "the first start screen";

    TapToStart(game);
    game.WinAndWait();
    testing::Tap(game.World(), game.Ui().WinScreen->NextLevel->GetGameObject());
    ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    EXPECT_TRUE(moving(InvitationMoves(game, 120))) << "after the next-level button";

    TapToStart(game);
    testing::Tap(game.World(), game.Ui().GameScreen->Retry->GetGameObject());
    ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    EXPECT_TRUE(moving(InvitationMoves(game, 120))) << "after retry";
}

// A banner that comes a few seconds into the start screen moves the controls at the bottom up, out
// of its way: they glide there over a moment, as the board does, instead of jumping in one frame.
TEST(Screens, TheControlsGlideClearOfABannerThatComes) {
    ScreensGame game(Stored(2));
    game.StepSeconds(1.0f);
    const StartScreen& start = *game.Ui().StartScreen;
    const auto bottomOf = [&] {
        return engine::ui::RectOf(start.HoopSkins->GetGameObject())->ScreenRect().Y;
    };
    const float before = bottomOf();
    game.Manager().OnBannerShown(50.0f);
    std::vector<float> path;
    for (int frame = 0; frame < 40; ++frame) {
        game.Step();
        path.push_back(bottomOf());
    }
    const float total = before - path.back();
    ASSERT_GT(total, 30.0f) << "the skins button makes room for the banner";
    EXPECT_NEAR(path.back(), path[path.size() - 2], 0.01f) << "and comes to rest";
    float last = before;
    int steps = 0;
    for (const float y : path) {
        EXPECT_LE(last - y, 0.5f * total) << "no jump of half the way in one frame";
        EXPECT_LE(y, last + 0.01f) << "always up, never back";
        steps += last - y > 0.01f ? 1 : 0;
        last = y;
    }
    EXPECT_GE(steps, 6) << "over several frames";
}

TEST(Screens, ASecondInformationTextStartsFromTransparentAndRunsItsOwnTwoSeconds) {
    ScreensGame game(Stored(2));
    engine::ui::Text& info = *game.Ui().InfoText;
    game.Ui().ShowInfoText("Not enough gems");
    game.StepSeconds(0.25f);
    EXPECT_GT(info.GetColor().A, 0.1f);
    EXPECT_LT(info.GetColor().A, 0.95f);
    game.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(info.GetColor().A, 1.0f);

    game.Ui().ShowInfoText("Skin unlocked");
    EXPECT_EQ(info.GetText(), "Skin unlocked");
    // Read before any step: the new text must drop to transparent in the call itself, not on the
    // next frame.
    EXPECT_EQ(info.GetColor().A, 0.0f);
    // At is counted from the start of the second text. The ranges trace one full run: opaque by
    // 0.55 s, still opaque at 1.45 s, partly faded at 1.75 s, gone at 2.05 s.
    struct Sample {
        float At;
        float Min;
        float Max;
    };
    // The first text's fade-out was due 0.75 s into the second one; it must not come.
    const Sample samples[] = {{0.55f, 0.999f, 1.0f},
                              {1.0f, 0.999f, 1.0f},
                              {1.45f, 0.999f, 1.0f},
                              {1.75f, 0.05f, 0.95f},
                              {2.05f, 0.0f, 0.0f}};
    float elapsed = 0.0f;
    for (const Sample& s : samples) {
        // At is absolute, so each round steps just the difference: from 0.55 to 1.0 is 0.45 s.
        game.StepSeconds(s.At - elapsed);
        elapsed = s.At;
        SCOPED_TRACE("at " + std::to_string(s.At) + " s");
        EXPECT_GE(info.GetColor().A, s.Min);
        EXPECT_LE(info.GetColor().A, s.Max);
    }
}

TEST(Screens, TheLoadingScreenTurnsItsSpinnerOnlyWhileShownAndLeavesTheCurrentScreen) {
    ScreensGame game(Stored(2));
    UIManager& ui = game.Ui();
    LoadingScreen& loading = *ui.LoadingScreen;
    ASSERT_NE(loading.Spinner(), nullptr);
    EXPECT_EQ(loading.Spinner(), loading.GetTransform().GetChild(0));
    auto angle = [&] { return loading.Spinner()->LocalEulerAngles().z; };

    ui.SetLoadingScreenVisible(true);
    EXPECT_TRUE(Active(&loading));
    EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
    game.StepSeconds(0.5f);
    // A quarter turn in half a second, anticlockwise (+360 degrees over two seconds).
    EXPECT_NEAR(angle(), 90.0f, 2.0f);
    // 1.5 s in all at 180 degrees per second makes 270. The second sample also tells a steady turn
    // from one that stops or runs back.
    game.StepSeconds(1.0f);
    EXPECT_NEAR(angle(), 270.0f, 2.0f);

    ui.SetLoadingScreenVisible(false);
    // Read after hiding, so any further turn in the next half second would show as a difference.
    const float stopped = angle();
    game.StepSeconds(0.5f);
    EXPECT_FALSE(Active(&loading));
    EXPECT_FLOAT_EQ(angle(), stopped);
    EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
}

TEST(Screens, TheSettingsPanelTogglesAndClosesWhenTheStartScreenGoes) {
    ScreensGame game(Stored(2));
    StartScreen& start = *game.Ui().StartScreen;
    SettingManager& settings = *start.SettingManager;
    EXPECT_FALSE(settings.IsOpen());
    testing::Tap(game.World(), start.Settings->GetGameObject());
    EXPECT_TRUE(settings.IsOpen());
    EXPECT_NE(GameManager::GameState(), State::Playing) << "the settings button does not start the level";
    testing::Tap(game.World(), start.Settings->GetGameObject());
    EXPECT_FALSE(settings.IsOpen());

    // Opened again so that starting the level has something to close. Retry then comes back to the
    // start screen, where the panel must not be open again.
    testing::Tap(game.World(), start.Settings->GetGameObject());
    ASSERT_TRUE(settings.IsOpen());
    TapToStart(game);
    EXPECT_EQ(GameManager::GameState(), State::Playing);
    EXPECT_FALSE(settings.IsOpen());
    testing::Tap(game.World(), game.Ui().GameScreen->Retry->GetGameObject());
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    EXPECT_FALSE(settings.IsOpen());
}

TEST(Screens, TheSkinsButtonOpensTheSkinScreenAndItsCloseButtonComesBack) {
    ScreensGame game(Stored(2));
    UIManager& ui = game.Ui();
    testing::Tap(game.World(), ui.StartScreen->HoopSkins->GetGameObject());
    EXPECT_EQ(ui.CurrentScreen(), UIScreens::Skins);
    EXPECT_TRUE(Active(ui.SkinScreen.Get()));
    EXPECT_FALSE(Active(ui.StartScreen.Get()));
    EXPECT_NE(GameManager::GameState(), State::Playing);
    // The panel slides in before its close button can be reached.
    game.StepSeconds(0.6f);
    testing::Tap(game.World(), ui.SkinScreen->CloseButton->GetGameObject());
    EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
    EXPECT_TRUE(Active(ui.StartScreen.Get()));
    const std::vector<std::string> switches = game.Switches();
    ASSERT_GE(switches.size(), 2u);
    EXPECT_EQ(switches[switches.size() - 2], "Hiding Start Screen, Showing Skins Screen");
    EXPECT_EQ(switches.back(), "Hiding Skins Screen, Showing Start Screen");
}

// Every tower's hoops, bottom up, to see that nothing moved.
std::vector<std::vector<int>> Stacks(const Level& board) {
    std::vector<std::vector<int>> stacks;
    for (const auto& tower : board.Towers()) {
        std::vector<int> kinds;
        // An empty handle adds an empty list instead of being skipped, so an index means the same
        // tower in two snapshots that are compared.
        for (int slot = 0; tower && slot < tower->ItemStack.Count(); ++slot) {
            kinds.push_back(tower->ItemStack.AtSlot(slot)->Type());
        }
        stacks.push_back(kinds);
    }
    return stacks;
}

// The highest tower on the screen (one of the top row) and a pixel on its collider.
std::pair<Tower*, glm::vec2> TopRowTower(ScreensGame& game) {
    Level& board = *game.Manager().LevelManager->CurrentLevel();
    engine::Camera* camera = engine::Camera::MainOf(game.World());
    // Screen y grows downward, so the highest tower has the smallest y, and 1e9 lies below any
    // real pixel for the first candidate to beat. Without a candidate the tower stays null, which
    // the callers assert against.
    std::pair<Tower*, glm::vec2> best{nullptr, glm::vec2(0.0f, 1e9f)};
    for (const auto& handle : board.Towers()) {
        Tower* tower = handle.Get();
        if (!tower || !tower->Collider() || tower->ItemStack.Count() == 0) {
            continue;
        }
        const engine::Bounds bounds = tower->Collider()->WorldBounds();
        // Aims at 70 percent of the collider's height, measured from its foot: for a collider from
        // y = 0 to y = 2 that is y = 1.4.
        const glm::vec3 on = camera->WorldToScreenPoint(
            {bounds.Center.x, bounds.Min().y + 0.7f * bounds.Size.y, bounds.Center.z});
        if (on.y < best.second.y) {
            best = {tower, glm::vec2(on.x, on.y)};
        }
    }
    return best;
}

// The touch on the start screen starts the level and is at once the board's: down on a tower it
// lifts that tower's hoop and drags it; anywhere else it only starts the level. Either way the
// next press is the board's.
TEST(Screens, TheTouchThatStartsALevelLiftsTheHoopOfTheTowerItWentDownOn) {
    struct Case {
        const char* Name;
        bool OnTower;
    };
    const Case cases[] = {{"down on a tower", true}, {"down beside the board", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreensGame game(Stored(8));
        ASSERT_EQ(game.Ui().GameScreen->LevelNoText->GetText(), "Level 9");
        Level& board = *game.Manager().LevelManager->CurrentLevel();
        TowerItemMover& mover = *game.Manager().LevelManager->TowerItemMover;
        const auto [tower, pixel] = TopRowTower(game);
        ASSERT_NE(tower, nullptr);
        const std::vector<std::vector<int>> before = Stacks(board);
        const TowerItem* hoop = tower->ItemStack.Peek();
        ASSERT_NE(hoop, nullptr);
        const glm::vec3 resting = hoop->GetTransform().Position();
        engine::Input& input = engine::Input::Of(game.World());
        const glm::vec2 at = c.OnTower ? pixel : OpenSpace;

        input.ScriptPress(0, at);
        game.Step();
        EXPECT_EQ(GameManager::GameState(), State::Playing);
        EXPECT_EQ(mover.IsDragging(), c.OnTower);
        EXPECT_EQ(board.SelectedTower(), c.OnTower ? tower : nullptr);
        // Held, then dragged sideways: a lifted hoop follows the finger.
        game.Step(40);
        input.ScriptMove(0, at + glm::vec2(60.0f, 0.0f));
        game.Step(5);
        EXPECT_EQ(hoop->GetTransform().Position().x != resting.x, c.OnTower);
        // Back over its own tower and let go: the hoop goes home.
        input.ScriptMove(0, at);
        game.Step(5);
        input.ScriptRelease(0, at);
        game.StepSeconds(1.0f);
        EXPECT_FALSE(mover.IsDragging());
        EXPECT_EQ(Stacks(board), before);
        EXPECT_EQ(mover.ControlType, ControlType::Swipe);

        input.ScriptPress(0, pixel);
        game.Step();
        EXPECT_TRUE(mover.IsDragging()) << "a press during play lifts the hoop";
        EXPECT_EQ(board.SelectedTower(), tower);
        input.ScriptRelease(0, pixel);
        game.Step(2);
    }
}

// A press belongs to the screen that was showing when it went down: the second click of a
// double-click on "Next level" goes down on the win screen, so it cannot start the level that the
// first click created. A tap once the start screen is up does.
TEST(Screens, ADoubleClickOnNextLevelLeavesTheNextStartScreenUp) {
    // Three ways for the second click to arrive: queued together with the first, after the start
    // screen is up but counted by the platform as click 2, or as a tap of its own. What decides is
    // the screen the press belongs to, not when it is handled.
    enum class Second { QueuedWithTheFirst, PlatformDoubleClick, TapAfterTheStartScreen };
    struct Case {
        const char* Name;
        Second How;
        bool Starts;
    };
    const Case cases[] = {
        {"both clicks arrive before the start screen shows", Second::QueuedWithTheFirst, false},
        {"the platform counts the second press as a double-click", Second::PlatformDoubleClick, false},
        {"a new tap on the start screen", Second::TapAfterTheStartScreen, true},
    };
    // Builds a batch with a single mouse event. The last value is the click count that the
    // platform reports, which ScriptPress has no argument for.
    auto mouse = [](engine::PointerPhase phase, glm::vec2 at, int clicks) {
        engine::PlatformEvents events;
        events.Pointers.push_back({engine::PointerEvent::MouseId, phase, at, clicks});
        return events;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreensGame game(Stored(1));
        TapToStart(game);
        game.WinAndWait();
        ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Win);
        const glm::vec2 next = testing::CentreOf(game.Ui().WinScreen->NextLevel->GetGameObject());
        const std::string wonBoard = BoardName(game);
        engine::Input& input = engine::Input::Of(game.World());
        switch (c.How) {
            case Second::QueuedWithTheFirst:
                // All four events are queued before the next step, so the second press goes down
                // while the win screen is still up.
                input.ScriptPress(0, next);
                input.ScriptRelease(0, next);
                input.ScriptPress(0, next);
                input.ScriptRelease(0, next);
                break;
            case Second::PlatformDoubleClick:
                input.Feed(mouse(engine::PointerPhase::Began, next, 1));
                input.Feed(mouse(engine::PointerPhase::Ended, next, 1));
                // Six steps let the first click finish and the start screen appear. The count of 2
                // in the next press is then the sign that it belongs to the click on the win
                // screen.
                game.Step(6);
                ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
                input.Feed(mouse(engine::PointerPhase::Began, next, 2));
                input.Feed(mouse(engine::PointerPhase::Ended, next, 1));
                break;
            case Second::TapAfterTheStartScreen:
                testing::Tap(game.World(), next);
                ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
                testing::Tap(game.World(), next);
                break;
        }
        game.Step(10);
        EXPECT_NE(BoardName(game), wonBoard) << "the first click made the next level";
        // Level 1 was stored and one win makes it 2, shown as "Level 3"; advancing twice would
        // show a higher number.
        EXPECT_EQ(game.Ui().GameScreen->LevelNoText->GetText(), "Level 3");
        EXPECT_EQ(GameManager::GameState() == State::Playing, c.Starts);
        EXPECT_EQ(game.Ui().CurrentScreen(), c.Starts ? UIScreens::Game : UIScreens::Start);
    }
}

// Escape and the phone's Back key close the topmost of the rate popup, the settings panel and
// the skin screen, one per press; on the board they do nothing.
TEST(Screens, EscapeAndBackCloseTheTopmostPopupPanelOrScreenAndNothingOnTheBoard) {
    for (const engine::Key key : {engine::Key::Escape, engine::Key::Back}) {
        SCOPED_TRACE(key == engine::Key::Escape ? "Escape" : "Back");
        // Down and up get a step each, so one call is one whole press and the next call counts as
        // a new one.
        auto press = [key](ScreensGame& game) {
            engine::Input& input = engine::Input::Of(game.World());
            input.ScriptKeyDown(key);
            game.Step();
            input.ScriptKeyUp(key);
            game.Step();
        };
        ScreensGame game(Stored(2));
        UIManager& ui = game.Ui();
        SettingManager& settings = *ui.StartScreen->SettingManager;

        // The popup over the open settings panel: first the popup, then the panel.
        testing::Tap(game.World(), ui.StartScreen->Settings->GetGameObject());
        ASSERT_TRUE(settings.IsOpen());
        ui.ShowRatePopup(true);
        game.Step();
        ASSERT_NE(ui.OpenRatePopup(), nullptr);
        press(game);
        EXPECT_EQ(ui.OpenRatePopup(), nullptr);
        EXPECT_FALSE(game.World().GetPreferences().HasKey(GameManager::RatedOnceKey)) << "closed unanswered";
        EXPECT_TRUE(settings.IsOpen());
        press(game);
        EXPECT_FALSE(settings.IsOpen());
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
        // Nothing left to close: the start screen stays and the level does not start.
        press(game);
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
        EXPECT_TRUE(Active(ui.StartScreen.Get()));
        EXPECT_NE(GameManager::GameState(), State::Playing);

        testing::Tap(game.World(), ui.StartScreen->HoopSkins->GetGameObject());
        ASSERT_EQ(ui.CurrentScreen(), UIScreens::Skins);
        press(game);
        // The current screen changes at once, but the skin screen's object stays active until its
        // panel has slid out, so the two are checked at different times.
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
        EXPECT_TRUE(Active(ui.StartScreen.Get()));
        // The panel slides out before the screen goes.
        game.StepSeconds(SkinScreen::PanelOutSeconds + 0.05f);
        EXPECT_FALSE(Active(ui.SkinScreen.Get()));

        // On the board, with a hoop lifted by a tap.
        TapToStart(game);
        ASSERT_EQ(GameManager::GameState(), State::Playing);
        Level& board = *game.Manager().LevelManager->CurrentLevel();
        const auto [tower, pixel] = TopRowTower(game);
        ASSERT_NE(tower, nullptr);
        // A whole tap, released again, so the hoop is up with no finger down when the key arrives.
        testing::Tap(game.World(), pixel);
        ASSERT_EQ(board.SelectedTower(), tower);
        // Copied before the key press; the log must not grow, not even by a switch to the same
        // screen.
        const std::vector<std::string> switches = game.Switches();
        press(game);
        EXPECT_EQ(game.Switches(), switches);
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Game);
        EXPECT_EQ(GameManager::GameState(), State::Playing);
        EXPECT_EQ(board.SelectedTower(), tower) << "the lifted hoop stays lifted";
    }
}

TEST(Screens, ThreeWinsFromTheStartScreenWithTheRealControls) {
    ScreensGame game(Stored(1));
    // The bot plays three levels through the session. From stored level 1, three wins make the
    // level number 4.
    Autoplay bot(*game.Session);
    const AutoplayResult result = bot.Play(3);
    ASSERT_TRUE(result.Ok) << result.Problem;
    ASSERT_EQ(result.Levels.size(), 3u);
    // The win screen comes about a second and a half after a win, so the last win needs this time
    // before the current screen is read.
    game.StepSeconds(1.6f);
    EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), 4);
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Win);
    std::vector<std::string> wins;
    // The log holds other switches too; picking out the win lines shows that each win was logged
    // once and came from the game screen.
    for (const std::string& line : game.Switches()) {
        if (line.find("Showing Win") != std::string::npos) {
            wins.push_back(line);
        }
    }
    EXPECT_EQ(wins, std::vector<std::string>(3, "Hiding Game Screen, Showing Win Screen"));
    EXPECT_NE(game.Ui().OpenRatePopup(), nullptr) << "asked after the fourth level";
}

}  // namespace
}  // namespace zolvane
