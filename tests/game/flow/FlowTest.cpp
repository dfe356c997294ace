/*
 * Plays the game through its managers and screens and checks what the player would meet: which
 * level is built, which screen shows, what is stored and what is logged. Most tests describe the
 * starting state with FlowOptions, start a FlowGame, then call the game manager or a button's
 * handler as the player or an advert would. Stepping the world lets timed and end-of-frame work
 * happen before the checks. Results are read from the live objects, the preferences and the
 * captured log, so what is set up before Start and when the log is cleared both matter.
 */
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItemMover.h"
#include "game/board/TutorialManager.h"
#include "game/collection/GiftManager.h"
#include "game/core/LevelFile.h"
#include "game/framework/Log.h"
#include "game/ui/RatePopup.h"
#include "game/ui/UIManager.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

using testing::FlowGame;
using testing::FlowOptions;

// N levels, each two moves from solved, "no" counting from 1 so that a level shows its index.
std::string LevelsText(int count) {
    // In a tower the first number is the lowest slot and 0 is empty. The two moves are the 2 from
    // tower 0 onto tower 1, then the 1 from tower 2 onto tower 0. A count of 0 gives an empty
    // array.
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ",";
        }
        text += "{\"no\":" + std::to_string(i + 1) + ",\"data\":[[1,1,2],[2,2,0],[1,0,0]]}";
    }
    return text + "]";
}

// Keeps the order of the log and takes only lines that begin with the word. Clearing the captured
// log therefore also restarts this list.
std::vector<std::string> ScreenSwitches(const FlowGame& game) {
    std::vector<std::string> switches;
    for (const std::string& line : game.LogLines()) {
        if (line.rfind("Hiding ", 0) == 0) {
            switches.push_back(line);
        }
    }
    return switches;
}

UIManager& Ui(const FlowGame& game) {
    return *game.Manager().UIManager;
}

// ---- the level catalogue -------------------------------------------------------------------------

TEST(LevelCatalogue, PlayerLevelNumbersMapToCatalogueIndices) {
    // Below the count a player level is its own index, and from the count on the rows fit (level +
    // 40) % count. With 100 levels, 159 gives 199 % 100 = 99 and 160 gives 200 % 100 = 0. INT_MAX
    // gives 2147483687 % 100 = 87, a sum that no longer fits an int. A negative level lands on
    // index 0.
    struct Case {
        int Count;
        int UserLevel;
        int Index;
    };
    const Case cases[] = {
        {100, 0, 0},    {100, 99, 99}, {100, 100, 40}, {100, 159, 99},     {100, 160, 0},
        {100, 200, 40}, {30, 29, 29},  {30, 30, 10},   {30, 31, 11},       {41, 41, 40},
        {40, 40, 0},    {1, 0, 0},     {1, 57, 0},     {100, INT_MAX, 87}, {100, -3, 0},
    };
    engine::World world;
    auto* catalogue = world.CreateGameObject("LevelManager")->AddComponent<LevelManager>();
    for (const Case& c : cases) {
        // One catalogue takes all the texts in turn, so each load has to replace the levels of the
        // one before.
        ASSERT_TRUE(catalogue->InitFromText(LevelsText(c.Count), "Levels.json"));
        const LevelData* level = catalogue->GetLevelData(c.UserLevel);
        ASSERT_NE(level, nullptr) << c.Count << " levels, player level " << c.UserLevel;
        // The catalogue's own object, not a copy.
        EXPECT_EQ(level, &catalogue->Levels()[static_cast<std::size_t>(c.Index)])
            << c.Count << " levels, player level " << c.UserLevel;
        EXPECT_EQ(level->LevelNo, c.Index + 1);
    }
}

// The fixed number picks the board alone. The label, the tutorial and the stored progress follow
// the stored number: stored 5 with fixed 2 builds board 2 under the label "Level 6", and stored 0
// keeps the tutorial on even though board 3 is built.
TEST(LevelCatalogue, FixedLevelOverrideBuildsThatLevelWhileTheStoredNumberRulesTheRest) {
    struct Case {
        int Stored;
        int Fixed;
        bool Tutorial;
        const char* Label;
    };
    for (const Case c : {Case{5, 2, false, "Level 6"}, Case{0, 3, true, "Level 1"}}) {
        FlowGame game(FlowOptions().Levels(LevelsText(8)).Stored(c.Stored));
        game.Start();
        // Set after Start, which has already built a level from the stored number, so CreateLevel
        // has to be called again for the override to show.
        game.Levels().LevelNo = c.Fixed;
        game.Manager().CreateLevel();
        game.Step();
        Level* board = game.Levels().CurrentLevel();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->GetGameObject().Name(), "Level #" + std::to_string(c.Fixed));
        EXPECT_EQ(board->Data(), game.Levels().Levels()[static_cast<std::size_t>(c.Fixed)]);
        EXPECT_EQ(Ui(game).GameScreen->LevelNoText->GetText(), c.Label);
        EXPECT_EQ(game.Levels().TowerItemMover->IsTutorialActive, c.Tutorial) << "stored " << c.Stored;
        EXPECT_EQ(game.Levels().CurrentLevelNo(), c.Stored);
    }
}

// ---- the first launch and the start of a level ---------------------------------------------------

// The first game manager of a world is the one instance; a second one, as a scene loaded again
// would bring, destroys its own object at the end of the frame and leaves the first in charge.
TEST(GameFlow, ASecondGameManagerDestroysItsOwnObject) {
    engine::World world;
    // GameObject::Create is given no world, so the objects land in the one made current here.
    world.MakeCurrent();
    engine::GameObject* first = engine::GameObject::Create("GameManager");
    GameManager* kept = first->AddComponent<GameManager>();
    engine::GameObject* second = engine::GameObject::Create("GameManager again");
    // A handle turns false once its object is destroyed, where the plain pointer would be left
    // dangling and could not be tested.
    engine::Handle<engine::GameObject> duplicate(second);
    second->AddComponent<GameManager>();
    // The first manager must stay in charge at once, not only after the duplicate has gone at the
    // end of the frame.
    EXPECT_EQ(GameManager::Instance(), kept);
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(duplicate) << "the duplicate's object is gone";
    EXPECT_EQ(GameManager::Instance(), kept);
    EXPECT_FALSE(first->IsDestroyPending());
}

// No level number is stored, which counts as level 0. That level skips the wait on the start
// screen, so Start alone has to bring the game into play.
TEST(GameFlow, FirstLaunchStartsLevelZeroAtOnceWithTheTutorialAndNoSkip) {
    FlowGame game(FlowOptions().Rewarded());
    game.Start();
    EXPECT_EQ(GameManager::GameState(), State::Playing);
    // The whole list is compared, so one screen switch more or less during the launch fails the
    // test.
    EXPECT_EQ(ScreenSwitches(game), (std::vector<std::string>{"Hiding Start Screen, Showing Start Screen",
                                                              "Hiding Start Screen, Showing Game Screen"}));
    Level* board = game.Levels().CurrentLevel();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetGameObject().Name(), "Level #0");
    TowerItemMover& mover = *game.Levels().TowerItemMover;
    EXPECT_TRUE(mover.IsTutorialActive);
    ASSERT_TRUE(mover.TutorialManager);
    EXPECT_TRUE(mover.TutorialManager->GetTransform().IsChildOf(board->GetTransform()));
    // Checked before the towers are indexed, as a shorter list would be read past its end.
    ASSERT_GE(board->Towers().size(), 2u);
    // With the collider of tower 1 off and that of tower 0 on, the tutorial leaves the player only
    // the right one of these two to tap first.
    EXPECT_FALSE(board->Towers()[1]->Collider()->Enabled());
    EXPECT_TRUE(board->Towers()[0]->Collider()->Enabled());
    // A rewarded video is ready, yet the first level offers no skip (and no retry).
    EXPECT_FALSE(Ui(game).GameScreen->Skip->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Ui(game).GameScreen->Retry->GetGameObject().ActiveSelf());
    EXPECT_EQ(Ui(game).GameScreen->LevelNoText->GetText(), "Level 1");
}

// Stored level 1 is the lowest that is not the tutorial's, so it marks the border to the launch
// tested above.
TEST(GameFlow, ALaterLevelWaitsOnTheStartScreenAndOffersTheSkipOnceStarted) {
    FlowGame game(FlowOptions().Stored(1).Rewarded());
    game.Start();
    EXPECT_EQ(GameManager::GameState(), State::WaitingToStart);
    EXPECT_EQ(Ui(game).CurrentScreen(), UIScreens::Start);
    EXPECT_TRUE(Ui(game).StartScreen->GetGameObject().ActiveSelf());
    EXPECT_FALSE(game.Levels().TowerItemMover->IsTutorialActive);

    Ui(game).StartScreen->OnTapToStartButtonClicked();
    EXPECT_EQ(GameManager::GameState(), State::Playing);
    EXPECT_EQ(Ui(game).CurrentScreen(), UIScreens::Game);
    EXPECT_TRUE(Ui(game).GameScreen->Skip->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Ui(game).GameScreen->Retry->GetGameObject().ActiveSelf());
    EXPECT_FALSE(game.Levels().TowerItemMover->IsTutorialActive);
    const std::vector<std::string> switches = ScreenSwitches(game);
    // The size is unsigned, so taking 2 from a shorter list would wrap round to a huge index.
    ASSERT_GE(switches.size(), 2u);
    EXPECT_EQ(switches[switches.size() - 2], "Hiding Start Screen, Showing Game Screen");
    // Starting the level asks for the game screen a second time while it already shows. The log
    // keeps that switch, and the test pins it.
    EXPECT_EQ(switches.back(), "Hiding Game Screen, Showing Game Screen");
}

// The advert is shown during Start and the board is built only in OnInterstitialFinished, which
// the test calls in the advert's place. Without that call the player would be left with no level.
TEST(GameFlow, AnInterstitialHoldsTheLevelBackUntilItIsDone) {
    FlowGame game(FlowOptions().Stored(1).Interstitial());
    game.Start();
    EXPECT_EQ(game.Ads->InterstitialsShown, 1);
    EXPECT_EQ(game.Levels().CurrentLevel(), nullptr);
    game.Manager().OnInterstitialFinished();
    ASSERT_NE(game.Levels().CurrentLevel(), nullptr);
    EXPECT_EQ(Ui(game).CurrentScreen(), UIScreens::Start);
}

// ---- winning -------------------------------------------------------------------------------------

TEST(GameFlow, AWinCountsOnlyInPlayAndOnlyOnce) {
    FlowGame game(FlowOptions().Stored(2));
    game.Start();
    // The state is still WaitingToStart, so this win must be ignored and the number stays 2.
    game.Manager().OnLevelWin();
    EXPECT_EQ(game.Levels().CurrentLevelNo(), 2) << "a win before the level started";

    game.Manager().OnStartLevel();
    game.Manager().OnLevelWin();
    EXPECT_EQ(game.Levels().CurrentLevelNo(), 3);
    EXPECT_EQ(GameManager::GameState(), State::Won);
    // The board reporting again, a late skip reward, a skip: none advances the level again.
    game.Manager().OnLevelWin();
    game.Manager().OnRewardedFinished(RewardType::Skip);
    game.Manager().SkipLevel();
    EXPECT_EQ(game.Levels().CurrentLevelNo(), 3);
    // The new number is stored at the win itself, before the win screen shows, so leaving the game
    // during the confetti loses no progress.
    EXPECT_EQ(game.World().GetPreferences().GetInt(LevelManager::LevelKey), 3);

    // Nor can the won level be retried while the win screen is on its way.
    Kestro::Log::SetIsDebug(true);
    const Level* board = game.Levels().CurrentLevel();
    Ui(game).GameScreen->OnRetryButtonClicked();
    game.Step();
    // Building a board would have replaced the pointer, so the same address shows that the retry
    // did nothing.
    EXPECT_EQ(game.Levels().CurrentLevel(), board);
    EXPECT_FALSE(game.Logged("LevelFailed"));
    // The win screen is due 1.5 seconds after the win, so 1.6 leaves a little room.
    game.StepSeconds(1.6f);
    EXPECT_EQ(Ui(game).CurrentScreen(), UIScreens::Win);
}

// The steps close in on both moments at 60 frames a second. Half a second is frame 30, looked at
// after 28 and 31 frames, and one and a half seconds is frame 90, looked at after 88 and 91. A
// changed delay in the win sequence needs new step counts here.
TEST(GameFlow, WinSequenceConfettiAtHalfASecondWinScreenAtOneAndAHalf) {
    struct Case {
        int Won;
        bool RatedOnce;
        bool RatePopup;
        bool Gift;
    };
    // Won levels 3 and 4 lie on either side of the first gift. Level 24 comes twice to show that
    // having rated takes away the popup but not the gift.
    const Case cases[] = {{3, false, true, false}, {4, false, false, true}, {24, false, true, true},
                          {99, false, true, true}, {3, true, false, false}, {0, false, false, false},
                          {24, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("won level " + std::to_string(c.Won) + (c.RatedOnce ? ", rated once" : ""));
        FlowGame game(FlowOptions().Stored(c.Won));
        game.Start();
        if (c.RatedOnce) {
            game.Manager().OnRatedOnce();
        }
        // A win counts only in play, and all but level 0 are still waiting on the start screen
        // here.
        game.Manager().StartLevel();
        Kestro::Log::SetIsDebug(true);
        // Drops the lines of the launch, so that the checks below see only what the win logged.
        game.World().GetLogger().ClearCaptured();

        game.Manager().OnLevelWin();
        UIManager& ui = Ui(game);
        game.Step(28);
        EXPECT_EQ(ui.WinScreen->Confetti(), nullptr);
        game.Step(3);
        EXPECT_NE(ui.WinScreen->Confetti(), nullptr);
        game.Step(57);
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Game);
        // The report and the rate popup come with the win screen, not with the win, so neither may
        // be there at frame 88.
        EXPECT_FALSE(game.Logged("LevelPassed"));
        EXPECT_EQ(ui.OpenRatePopup(), nullptr);
        game.Step(3);
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Win);
        // The gift screen brings its own way on, so the next-level button is hidden whenever a
        // gift shows.
        EXPECT_EQ(ui.WinScreen->NextLevel->GetGameObject().ActiveSelf(), !c.Gift);
        EXPECT_EQ(ui.GiftScreen->GetGameObject().ActiveSelf(), c.Gift);
        // The report carries the level that was won, although the current number has already moved
        // on by one.
        EXPECT_TRUE(game.Logged("[Analytics] Sending: OnLevelPassed: " + std::to_string(c.Won)));
        EXPECT_EQ(game.Ads->Rules().GameCountFromInterstitial(), 1);
        EXPECT_EQ(ui.OpenRatePopup() != nullptr, c.RatePopup);
        // Looks through the whole world as well, so a second popup that the UI manager does not
        // know of would be noticed.
        EXPECT_EQ(game.World().FindObjectsOfType<RatePopup>(true).size(), c.RatePopup ? 1u : 0u);

        // The next level replaces the confetti and the board.
        if (RatePopup* popup = ui.OpenRatePopup()) {
            popup->Hide();
        }
        if (c.Gift) {
            ui.GiftScreen->OnTapToContinueButtonClicked();
        } else {
            ui.WinScreen->OnNextLevelButtonClicked();
        }
        game.Step();
        EXPECT_EQ(ui.WinScreen->Confetti(), nullptr);
        EXPECT_EQ(ui.CurrentScreen(), UIScreens::Start);
        EXPECT_FALSE(ui.GiftScreen->GetGameObject().ActiveSelf());
        EXPECT_EQ(game.Levels().CurrentLevel()->GetGameObject().Name(),
                  "Level #" + std::to_string(c.Won + 1));
    }
}

// Pressing the way on again, in the same frame, while an interstitial is on its way or after the
// next level was built and even started, must neither ask for a second interstitial nor build the
// level again (which would throw away the board being played).
TEST(GameFlow, TheWayOnFromTheWinScreenBuildsOneLevelHoweverOftenItIsPressed) {
    struct Case {
        const char* Name;
        int Won;
        bool Interstitial;
        bool StartBetween;
    };
    const Case cases[] = {
        {"next level twice in a frame", 2, false, false},
        {"continue twice in a frame", 6, false, false},
        {"next level twice with an interstitial on its way", 2, true, false},
        {"continue twice with an interstitial on its way", 6, true, false},
        {"next level again in the started level", 2, false, true},
        {"continue again in the started level", 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FlowGame game(FlowOptions().Stored(c.Won));
        game.Start();
        // Having rated keeps the rate popup out of every row, so only the win and gift screens
        // matter.
        game.Manager().OnRatedOnce();
        game.Manager().StartLevel();
        game.Manager().OnLevelWin();
        game.StepSeconds(1.6f);
        UIManager& ui = Ui(game);
        ASSERT_EQ(ui.CurrentScreen(), UIScreens::Win);
        // Winning has already raised the level number, hence the + 1: the test plays with 3 and 7,
        // one on each side of the first gift level.
        const bool gift = c.Won + 1 >= WinScreen::FirstGiftLevel;
        if (gift) {
            // The continue shows once the gift bar has run its step.
            game.StepSeconds(GiftScreen::ProgressSeconds + 0.1f);
        }
        // The click is invoked on the button itself, so it can be pressed again even after its
        // screen has been hidden.
        engine::ui::Button& wayOn = gift ? *ui.GiftScreen->TapToContinue : *ui.WinScreen->NextLevel;
        ASSERT_TRUE(wayOn.GetGameObject().ActiveInHierarchy());
        // Made ready only now, since an interstitial at the launch would have held back the level
        // to be won.
        game.Ads->InterstitialReady = c.Interstitial;
        game.World().GetLogger().ClearCaptured();

        wayOn.OnClick.Invoke();
        if (c.StartBetween) {
            ui.StartScreen->OnTapToStartButtonClicked();
            ASSERT_EQ(GameManager::GameState(), State::Playing);
        }
        // Without an interstitial this is already the new board, and the next press must leave it
        // alone. With one, the new board comes later and the pointer is taken again below.
        const Level* built = game.Levels().CurrentLevel();
        wayOn.OnClick.Invoke();
        EXPECT_EQ(game.Ads->InterstitialsShown, c.Interstitial ? 1 : 0);
        if (c.Interstitial) {
            EXPECT_EQ(ui.CurrentScreen(), UIScreens::Win) << "the level waits for the interstitial";
            game.Manager().OnInterstitialFinished();
            built = game.Levels().CurrentLevel();
            // A third press, after the advert has finished and the level is built, must not start
            // the round again.
            wayOn.OnClick.Invoke();
        }
        EXPECT_EQ(game.Levels().CurrentLevel(), built);
        // A replaced board may live until the end of the frame, so the boards are counted only
        // after a step.
        game.Step();
        const std::vector<Level*> boards = game.World().FindObjectsOfType<Level>(true);
        ASSERT_EQ(boards.size(), 1u);
        EXPECT_EQ(boards[0]->GetGameObject().Name(), "Level #" + std::to_string(c.Won + 1));
        // The log was cleared just before the first press, so these are all the switches since. A
        // level built twice would add another switch to the start screen.
        const std::vector<std::string> expected =
            c.StartBetween ? std::vector<std::string>{"Hiding Win Screen, Showing Start Screen",
                                                      "Hiding Start Screen, Showing Game Screen",
                                                      "Hiding Game Screen, Showing Game Screen"}
                           : std::vector<std::string>{"Hiding Win Screen, Showing Start Screen"};
        EXPECT_EQ(ScreenSwitches(game), expected);
        // Building the next level does not leave the Won state; only pressing start does.
        EXPECT_EQ(GameManager::GameState(), c.StartBetween ? State::Playing : State::Won);
    }
}

TEST(GameFlow, RetryReportsTheFailureAndRebuildsTheSameLevelAsTheOnlyBoard) {
    FlowGame game(FlowOptions().Stored(2));
    game.Start();
    game.Manager().OnStartLevel();
    Kestro::Log::SetIsDebug(true);
    const Level* before = game.Levels().CurrentLevel();

    Ui(game).GameScreen->OnRetryButtonClicked();
    game.Step();
    EXPECT_TRUE(game.Logged("[Analytics] Sending: OnLevelFailed: 2"));
    const std::vector<Level*> boards = game.World().FindObjectsOfType<Level>(true);
    ASSERT_EQ(boards.size(), 1u);
    // The old pointer is only compared and not read, as its board is gone by now.
    EXPECT_NE(boards[0], before);
    EXPECT_EQ(boards[0]->GetGameObject().Name(), "Level #2");
    EXPECT_EQ(game.Levels().CurrentLevelNo(), 2);
    EXPECT_EQ(Ui(game).CurrentScreen(), UIScreens::Start);
    // Retry leaves the game playing while the start screen shows.
    EXPECT_EQ(GameManager::GameState(), State::Playing);
}

// ---- rewards -------------------------------------------------------------------------------------

// Counts the gifts the game manager claims.
class RecordingGiftManager final : public GiftManager {
public:
    // Counts and does nothing else: the base class is not called, so no real gift is handed out
    // during the test.
    void ClaimGift() override { ++Claims; }
    int Claims = 0;
};

// Each reward is given twice, so the expected values are doubled: two gem rewards make 500, and
// two gifts or skins make two claims. A total that was set instead of added to would show 250.
TEST(GameFlow, RewardsGrantWhatTheirTypeSays) {
    struct Case {
        RewardType Type;
        int Gems;
        int Claims;
    };
    // The value 99 belongs to no named reward and must grant nothing, just like Unknown.
    const Case cases[] = {{RewardType::Gem, 250, 0},
                          {RewardType::Unknown, 0, 0},
                          {RewardType::RewardGift, 0, 1},
                          {RewardType::RewardSkin, 0, 1},
                          {static_cast<RewardType>(99), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        FlowGame game(FlowOptions().Stored(1));
        game.Start();
        auto* gifts = game.Manager().GetGameObject().AddComponent<RecordingGiftManager>();
        // Swapped in after Start, so the manager has to use whatever gift manager it holds when
        // the reward arrives.
        game.Manager().GiftManager = gifts;
        game.Manager().OnRewardedFinished(c.Type);
        game.Manager().OnRewardedFinished(c.Type);
        EXPECT_EQ(gifts->Claims, 2 * c.Claims);
        EXPECT_EQ(game.Manager().CollectedGemCount(), 2 * c.Gems);
        // The stored total must match the one in memory after each reward, not only when the game
        // closes.
        EXPECT_EQ(game.World().GetPreferences().GetInt(GameManager::GemKey), 2 * c.Gems);
        if (c.Gems > 0) {
            EXPECT_EQ(Ui(game).StartScreen->GemCountText->GetText(), std::to_string(2 * c.Gems));
        }
        // None of these rewards may advance the level; that is left to the skip.
        EXPECT_EQ(game.Levels().CurrentLevelNo(), 1);
    }
}

// ---- the win key ---------------------------------------------------------------------------------

TEST(GameFlow, TheSpaceKeyWinsOnlyInDeveloperBuilds) {
    for (const bool developer : {true, false}) {
        FlowGame game(FlowOptions().Stored(1).Developer(developer));
        game.Start();
        // A win counts only in play, so without this the developer row would stay at 1 as well.
        game.Manager().OnStartLevel();
        // The key press is only queued here and takes effect in the step that follows.
        engine::Input::Of(game.World()).ScriptKeyDown(engine::Key::Space);
        game.Step();
        EXPECT_EQ(game.Levels().CurrentLevelNo(), developer ? 2 : 1) << (developer ? "developer" : "player");
    }
}

// ---- stored values --------------------------------------------------------------------------------

TEST(GameFlow, StoredNumbersAtTheirLimitsNeitherOverflowNorGoBack) {
    // The label shows the stored number plus one, so the largest int reads "Level 2147483648" and
    // has to be worked out in a wider type. A win at the limit stays there instead of wrapping to
    // a negative number, while -4 is replaced by 0 at the start and becomes 1 after a win.
    constexpr int Max = std::numeric_limits<int>::max();
    struct Case {
        const char* Name;
        int Stored;
        int AfterWin;
        const char* Label;
        const char* Logged;  // empty: nothing reported
    };
    const Case cases[] = {
        {"the last number", Max, Max, "Level 2147483648", ""},
        {"one below it", Max - 1, Max, "Level 2147483647", ""},
        {"a negative number", -4, 1, "Level 1",
         "Preferences: key \"LevelKey\" holds -4, outside 0 to 2147483647; it is replaced by 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FlowGame game(FlowOptions().Levels(LevelsText(8)).Stored(c.Stored));
        game.Start();
        EXPECT_EQ(Ui(game).GameScreen->LevelNoText->GetText(), c.Label);
        // Checks both ways: the bad number must be reported, and the numbers in range must not
        // mention the key at all.
        EXPECT_EQ(game.Logged("LevelKey"), *c.Logged != '\0');
        if (*c.Logged != '\0') {
            EXPECT_TRUE(game.Logged(c.Logged));
            // The fallback of -1 tells a stored 0 from a key that was merely removed.
            EXPECT_EQ(game.World().GetPreferences().GetInt(LevelManager::LevelKey, -1), 0);
        }
        game.Manager().OnStartLevel();
        game.Manager().OnLevelWin();
        EXPECT_EQ(game.Levels().CurrentLevelNo(), c.AfterWin);
        // Two seconds take the game past the win screen, so the next level is asked for from where
        // a player would ask.
        game.StepSeconds(2.0f);
        game.Manager().OnCreateLevel();
        game.Step();
        // Even the largest number has to map to one of the eight levels.
        EXPECT_NE(game.Levels().CurrentLevel(), nullptr);
    }

    // Gems stop at the limit too.
    FlowGame game(FlowOptions().Stored(1));
    // Written before Start, which loads the total. Adding 250 would pass the limit by 150, so the
    // count has to stop at it.
    game.World().GetPreferences().SetInt(GameManager::GemKey, Max - 100);
    game.Start();
    game.Manager().OnRewardedFinished(RewardType::Gem);
    EXPECT_EQ(game.Manager().CollectedGemCount(), Max);
    EXPECT_EQ(Ui(game).StartScreen->GemCountText->GetText(), "2147483647");
}

// ---- the level file ------------------------------------------------------------------------------

TEST(GameFlow, AMalformedLevelIsSkippedAnUnusableFileStopsTheGame) {
    // This text is 41 characters long and the size row below counts on it: 41, two brackets and
    // 4194304 spaces make the 4194347 bytes in its message. Changing the level means changing that
    // number.
    const std::string good = "{\"no\":1,\"data\":[[1,1,2],[2,2,0],[1,0,0]]}";
    struct Case {
        const char* Name;
        // Kept apart from an empty text, since a missing file and a file without levels fail in
        // different ways.
        std::optional<std::string> Text;  // nothing: no file at all
        int Levels;                       // playable levels; 0: the game refuses to start
        const char* Message;
        // Has a default, so that only the row without themes needs to give it.
        bool RemoveThemes = false;
    };
    // The rows fall into two groups. A fault in one level drops that level, logs the reason and
    // lets the game start with the rest, even when it is the first. A fault in the whole file, no
    // level left or no themes stops the start with an error. Both good levels of the first row
    // carry number 1, so a repeated number is accepted. The limits of 12 kinds and 6 slots come
    // from the themes and change with them.
    const Case cases[] = {
        {"one bad level", "[" + good + ",{\"no\":2,\"data\":[[1,0],[0,1]]}," + good + "]", 2,
         "level 2: tower 1 has a hoop (kind 1) above an empty slot (level skipped)"},
        {"a kind no theme has", "[" + good + ",{\"no\":2,\"data\":[[1,99],[0,0]]}]", 1,
         "level 2: tower 0 slot 1 holds kind 99 but the themes have 12 item kinds (level skipped)"},
        {"towers taller than the themes' slots",
         "[" + good + ",{\"no\":2,\"data\":[[1,2,1,2,1,2,1],[2,1,2,1,2,1,0],[0,0,0,0,0,0,0]]}]", 1,
         "level 2: its towers are 7 slots tall but the themes' towers hold at most 6 (level skipped)"},
        {"a level won already", "[" + good + ",{\"no\":2,\"data\":[[1,1],[0,0]]}]", 1,
         "level 2: is won before any move"},
        {"a level without a legal move", "[" + good + ",{\"no\":2,\"data\":[[1,2],[2,1]]}]", 1,
         "level 2: has no legal move"},
        {"a first level the tutorial cannot play",
         "[{\"no\":1,\"data\":[[2,0,0],[1,2,0],[1,0,0]]}," + good + "]", 1,
         "level 1: the first level is the tutorial's, which never lets a hoop be lifted off tower 1"},
        {"no themes", "[" + good + "]", 0, "No theme could be read", true},
        {"not JSON", std::string("[{\"no\":1,"), 0, "not valid JSON"},
        {"not an array", std::string("{\"no\":1}"), 0, "not an array of levels"},
        {"empty array", std::string("[]"), 0, "the array of levels is empty"},
        {"no valid level", std::string("[{\"no\":1},{\"data\":7}]"), 0, "no valid level remains"},
        {"no file", std::nullopt, 0, "Levels"},
        // Refused unread, so that a huge file costs neither memory nor time.
        {"a file over the size limit", "[" + good + std::string(LevelFile::MaxFileBytes, ' ') + "]", 0,
         "is 4194347 bytes, more than the 4194304 it may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FlowGame game(FlowOptions().Levels(c.Text));
        if (!c.Text) {
            // Files are taken away before Start, as that is when the game reads them.
            game.Assets.RemoveLevels();
        }
        if (c.RemoveThemes) {
            std::filesystem::remove_all(game.Assets.Root() / "Themes");
        }
        game.Start();
        const std::string error = game.Manager().StartupError();
        if (c.Levels > 0) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(game.Levels().Levels().size(), static_cast<std::size_t>(c.Levels));
            // The dropped level must be named in the log, since the game itself goes on without
            // showing an error.
            EXPECT_TRUE(game.Logged(c.Message));
            EXPECT_NE(game.Levels().CurrentLevel(), nullptr);
        } else {
            // Only a part of the message is looked for, so the wording around it may change
            // freely.
            EXPECT_NE(error.find(c.Message), std::string::npos) << error;
            EXPECT_NE(error.find(c.RemoveThemes ? "Themes" : "Levels"), std::string::npos)
                << "the error names the file: " << error;
            // A refused start must leave nothing half built: no board in the world, and the game
            // still waiting.
            EXPECT_TRUE(game.World().FindObjectsOfType<Level>(true).empty());
            EXPECT_EQ(GameManager::GameState(), State::WaitingToStart);
        }
    }
}

}  // namespace
}  // namespace zolvane
