// Gift progression and the gift screen, and the collection played end to end.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tween/TweenManager.h"
#include "game/board/ThemeManager.h"
#include "tests/game/collection/CollectionTestSupport.h"

namespace zolvane::testing {
namespace {

// Builds the callback for CollectionOptions::Before. CollectionGame runs it after writing the
// level and before it steps the session to its start, so the gift progress is in the store by the
// time the game has started. More runs last and can therefore overwrite the progress as well.
std::function<void(engine::Preferences&)> Progress(int progress,
                                                   std::function<void(engine::Preferences&)> more = nullptr) {
    // Both values are captured by copy because the returned function is called after this one has
    // returned.
    return [progress, more](engine::Preferences& prefs) {
        prefs.SetInt(GameManager::GiftProgressKey, progress);
        // Calling an empty std::function throws, so the default nullptr has to be skipped here.
        if (more) {
            more(prefs);
        }
    };
}

// The gift is chosen from the stored level while the game starts, so each case starts a game of
// its own. In these cases the type changes between levels 0, 4, 9 and 14, and with every skin
// unlocked it is random even at level 9, which otherwise gives a skin.
TEST(Gifts, TheStoredLevelChoosesASkinGiftOrARandomOne) {
    struct Case {
        int Level;
        bool AllUnlocked;
        GiftType Type;
        // What one win adds to the progress bar, which is full at 100: a step of 20 fills an empty
        // bar in five wins, a step of 10 in ten.
        int Step;
    };
    const Case cases[] = {{0, false, GiftType::Skin, 20},  {4, false, GiftType::Random, 20},
                          {9, false, GiftType::Skin, 20},  {14, false, GiftType::Random, 20},
                          {3, true, GiftType::Random, 10}, {9, true, GiftType::Random, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.Level) + (c.AllUnlocked ? ", all unlocked" : ""));
        // The nullptr branch becomes an empty function, which the CollectionGame constructor does
        // not call.
        CollectionGame game(
            CollectionOptions().Level(c.Level).Before(c.AllUnlocked ? UnlockAllBut({}) : nullptr));
        GiftManager& gifts = game.Gifts();
        EXPECT_EQ(gifts.CurrentGiftType, c.Type);
        EXPECT_EQ(gifts.ProgressAmountForGift, c.Step);
        const std::string name = gifts.CurrentSelectedSkinGiftName();
        // A skin gift must name a skin that is still locked, or the claim would have nothing to
        // give. A random gift has an empty name, and only the log calls it Random.
        if (c.Type == GiftType::Skin) {
            const SkinDataPtr skin = game.Skins().GetSkinWithName(name);
            ASSERT_NE(skin, nullptr) << name;
            EXPECT_FALSE(skin->IsUnlocked);
            EXPECT_TRUE(LogHas(game.World(), "Gift Name = " + name));
        } else {
            EXPECT_EQ(name, "");
            EXPECT_TRUE(LogHas(game.World(), "Gift Name = Random"));
        }
    }
}

TEST(Gifts, AStoredGiftSkinThatNoRecordCarriesIsChosenAgainOrTheGiftTurnsRandom) {
    // Stores a gift name that the catalogue does not have, as if the skin had been removed after
    // it was promised.
    const auto retired = [](engine::Preferences& prefs) {
        prefs.SetString(GiftManager::SelectedSkinKey, "Retired");
    };
    {
        CollectionGame game(CollectionOptions().Level(0).Before(retired));
        GiftManager& gifts = game.Gifts();
        EXPECT_EQ(gifts.CurrentGiftType, GiftType::Skin);
        const SkinDataPtr skin = game.Skins().GetSkinWithName(gifts.CurrentSelectedSkinGiftName());
        ASSERT_NE(skin, nullptr);
        EXPECT_FALSE(skin->IsUnlocked);
        EXPECT_TRUE(
            LogHas(game.World(), "The gift skin Retired is not in the catalogue; another locked skin"));
    }
    {
        // Only one skin is left locked, and it is then unlocked elsewhere before the next choice.
        CollectionGame game(CollectionOptions().Level(0).Before([&](engine::Preferences& prefs) {
            // With every other skin unlocked, the replacement for the unknown name can only be
            // Prism, so the test can expect an exact name.
            UnlockAllBut({"Prism"})(prefs);
            retired(prefs);
        }));
        EXPECT_EQ(game.Gifts().CurrentSelectedSkinGiftName(), "Prism");
        // The unlock must come before Init, so that Init meets a skin gift with an unknown name
        // and finds no locked skin to replace it. The name and the type are put back by hand to
        // set up that state.
        game.Skins().UnlockSkin(game.Skins().GetSkinWithName("Prism"));
        game.Gifts().SetCurrentSelectedSkinGiftName("Retired");
        game.Gifts().CurrentGiftType = GiftType::Skin;
        // With nothing locked the type itself turns random; a skin gift's name is dropped.
        game.Gifts().Init();
        EXPECT_EQ(game.Gifts().CurrentGiftType, GiftType::Random);
    }
}

// Drives GiftManager directly, without videos or buttons. ClaimGift and LoseGift both make the
// next choice before they return, from the level number at that moment, which is why the level is
// set ahead of each call.
TEST(Gifts, ClaimingASkinGiftUnlocksItClearsTheNameAndTheNextChoiceStoresANewOne) {
    CollectionGame game(CollectionOptions().Level(0));
    GiftManager& gifts = game.Gifts();
    // Read before the claim, because the claim replaces the stored name with the next gift's.
    const std::string promised = gifts.CurrentSelectedSkinGiftName();
    ASSERT_FALSE(promised.empty());
    // Level 1 again chooses a skin gift.
    game.Manager().LevelManager->SetCurrentLevelNo(1);
    gifts.ClaimGift();
    EXPECT_TRUE(game.Skins().GetSkinWithName(promised)->IsUnlocked);
    EXPECT_TRUE(LogHas(game.World(), "Sending Analytics: WinRewardClaim: Skin_" + promised));
    const std::string next = gifts.CurrentSelectedSkinGiftName();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, promised);
    // Giving up: a random gift keeps the stored name, a skin gift drops it.
    game.Manager().LevelManager->SetCurrentLevelNo(5);
    // Level 1 left a skin gift chosen, so the type is forced to random to reach the branch of
    // LoseGift that keeps the stored name.
    gifts.CurrentGiftType = GiftType::Random;
    gifts.LoseGift();
    EXPECT_EQ(gifts.CurrentSelectedSkinGiftName(), next);
    game.Manager().LevelManager->SetCurrentLevelNo(0);
    gifts.Init();
    ASSERT_EQ(gifts.CurrentGiftType, GiftType::Skin);
    // Stores a known name again, so that the empty name at the end can only come from giving up
    // the gift.
    game.Prefs().SetString(GiftManager::SelectedSkinKey, next);
    // Level 4 makes the following choice random. A level that chooses a skin gift would store a
    // new name at once and hide that the old one was dropped.
    game.Manager().LevelManager->SetCurrentLevelNo(4);
    gifts.LoseGift();
    EXPECT_EQ(gifts.CurrentSelectedSkinGiftName(), "") << "the random gift now chosen needs no name";
}

// Draws many gifts and compares the share of each outcome with 1/4 skin, 1/2 500 gems and 1/4 1000
// gems. Every draw has to start from the same two locked legendary skins, or the shares would
// drift as skins are won.
TEST(Gifts, WithOnlyLegendarySkinsLockedARandomGiftIsTheSkinAQuarterOfTheTime) {
    CollectionGame game(CollectionOptions().Level(5).Before(UnlockAllBut({"Aurora", "Nebula"})));
    GiftManager& gifts = game.Gifts();
    ASSERT_EQ(gifts.CurrentGiftType, GiftType::Random);
    // The draws alone: no screen to animate each reward.
    game.Ui().GiftScreen = nullptr;
    // Of 4000 draws about 1000, 2000 and 1000 are expected. The tolerance of 0.03 is 120 draws,
    // more than three standard deviations for each share (about 27 draws for a quarter, 32 for a
    // half).
    constexpr int Draws = 4000;
    int skins = 0;
    int gems500 = 0;
    int gems1000 = 0;
    for (int i = 0; i < Draws; ++i) {
        // The change in the gem count tells the outcomes apart: 500 or 1000 is a gem gift, 0 is a
        // skin.
        const int before = game.Manager().CollectedGemCount();
        // The previous claim has already chosen a next gift, so the type is set again for this
        // draw.
        gifts.CurrentGiftType = GiftType::Random;
        gifts.ClaimGift();
        const int gained = game.Manager().CollectedGemCount() - before;
        if (gained == 500) {
            ++gems500;
        } else if (gained == 1000) {
            ++gems1000;
        } else {
            ASSERT_EQ(gained, 0);
            ++skins;
            // Exactly one of the two locked skins may be unlocked by a single claim.
            ASSERT_EQ(game.Skins().GetLockedSkinCountOf(SkinRarity::Legendary), 1);
            // Lock both again, so that every draw sees the same catalogue.
            for (const char* name : {"Aurora", "Nebula"}) {
                game.Prefs().SetInt(std::string(SkinManager::UnlockPrefix) + name, -1);
            }
            // Brings the loaded skins back in line with the store. Changing the keys alone would
            // leave the won skin unlocked in memory, and the count above would fail at a later
            // skin draw.
            game.Skins().SetSkinStates();
        }
    }
    EXPECT_NEAR(skins / static_cast<double>(Draws), 0.25, 0.03);
    EXPECT_NEAR(gems500 / static_cast<double>(Draws), 0.50, 0.03);
    EXPECT_NEAR(gems1000 / static_cast<double>(Draws), 0.25, 0.03);
    EXPECT_TRUE(LogHas(game.World(), "Sending Analytics: WinRewardClaim: Gift_Gem500"));
}

TEST(GiftScreen, TheFifthWinOffersTheGiftAtOnceAndTheFaintGiveUpAMomentLater) {
    CollectionGame game(CollectionOptions().Level(4));
    game.WinAndWait();
    GiftScreen& gift = game.Gift();
    ASSERT_TRUE(Active(&gift));
    EXPECT_FALSE(Active(gift.progressBarPivot)) << "no bar the first time";
    EXPECT_TRUE(Active(gift.Claim));
    EXPECT_FALSE(Active(gift.LoseGift));
    // The options stored no progress, so the full 100 comes from this win and not from a prepared
    // value.
    EXPECT_EQ(game.Manager().CurrentGiftProgress(), 100) << "kept full until claimed or given up";
    // WinAndWait has already run 1.6 s, so the give-up button is still hidden 2.8 s after the win
    // and is there at 3.2 s. The further half second lets its label finish fading in.
    game.StepSeconds(1.2f);
    EXPECT_FALSE(Active(gift.LoseGift));
    game.StepSeconds(0.4f);
    ASSERT_TRUE(Active(gift.LoseGift));
    game.StepSeconds(0.5f);
    const engine::ui::Text* label =
        gift.LoseGift->GetGameObject().GetComponentInChildren<engine::ui::Text>(true);
    EXPECT_NEAR(label->GetColor().A, 0.3f, 0.01f) << "faint";
    // Giving up stores no progress and a new choice, then builds the next level.
    game.Tap(gift.LoseGift);
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    EXPECT_EQ(game.Manager().CurrentGiftProgress(), 0);
    EXPECT_EQ(game.Gifts().CurrentGiftType, GiftType::Random) << "level 5 chooses a random gift";
}

// Follows the bar from the stored value to the new one, a step of 20 in both cases. 80 reaches 100
// and brings the claim, 40 reaches 60 and brings only the continue button.
TEST(GiftScreen, AFullBarOffersTheClaimAndAnotherStepShowsTheContinue) {
    struct Case {
        int Stored;
        bool Offered;
        int Shown;
    };
    for (const Case c : {Case{80, true, 100}, Case{40, false, 60}}) {
        SCOPED_TRACE(c.Stored);
        CollectionGame game(CollectionOptions().Level(6).Before(Progress(c.Stored)));
        game.WinAndWait();
        GiftScreen& gift = game.Gift();
        ASSERT_TRUE(Active(gift.progressBarPivot));
        game.StepSeconds(0.75f);
        // Halfway through the animation the number must lie strictly between its ends, which shows
        // that it counts up and does not jump. Neither button may appear before it stops.
        EXPECT_GT(gift.ShownProgress(), c.Stored);
        EXPECT_LT(gift.ShownProgress(), c.Shown);
        // The label has the percent sign in front, so 87 reads %87. It is compared with the number
        // of the same frame because the exact value depends on timing.
        EXPECT_EQ(gift.ProgressAmount->GetText(),
                  std::string("%").append(std::to_string(gift.ShownProgress())));
        EXPECT_FALSE(Active(gift.Claim));
        EXPECT_FALSE(Active(gift.TapToContinue));
        game.StepSeconds(0.8f);
        EXPECT_EQ(gift.ShownProgress(), c.Shown);
        EXPECT_EQ(Active(gift.Claim), c.Offered);
        EXPECT_EQ(Active(gift.TapToContinue), !c.Offered);
        EXPECT_EQ(game.Manager().CurrentGiftProgress(), c.Shown);
        if (!c.Offered) {
            const engine::ui::Text* label =
                gift.TapToContinue->GetGameObject().GetComponentInChildren<engine::ui::Text>(true);
            EXPECT_LT(label->GetColor().A, 1.0f) << "fading in";
            game.StepSeconds(0.4f);
            EXPECT_FLOAT_EQ(label->GetColor().A, 1.0f);
            game.Tap(gift.TapToContinue);
            EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
            // The win itself moved the level from 6 to 7; continuing builds that level and must
            // not count it a second time.
            EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), 7);
        }
    }
}

// With every skin unlocked a random gift pays gems: the claim, through the video, pays them,
// spends the gift progress, and the gift screen counts the gem counter up before the next level.
TEST(GiftScreen, AGemGiftClaimedCountsUpAndBuildsTheNextLevelAfterwards) {
    // With nothing locked a win is worth 10: 90 fills the bar.
    CollectionGame game(CollectionOptions().Level(6).Before(Progress(90, [](engine::Preferences& prefs) {
        UnlockAllBut({})(prefs);
        // A known starting count lets the amount paid be worked out below: 800 means 500 gems were
        // won, 1300 means 1000.
        prefs.SetInt(GameManager::GemKey, 300);
    })));
    game.WinAndWait();
    game.StepSeconds(1.6f);
    GiftScreen& gift = game.Gift();
    ASSERT_TRUE(Active(gift.Claim));
    ASSERT_EQ(game.Gifts().CurrentGiftType, GiftType::Random);
    game.Tap(gift.Claim);
    // The tap only queues the reward in CompletingAds. Its Update delivers it on the next frame,
    // so without this step nothing has been paid yet.
    game.Step();
    ASSERT_EQ(game.Ads->Shown, std::vector<RewardType>{RewardType::RewardGift});
    const int amount = game.Manager().CollectedGemCount() - 300;
    ASSERT_TRUE(amount == 500 || amount == 1000) << amount;
    EXPECT_EQ(game.Manager().CurrentGiftProgress(), 0) << "the claim spends the progress";
    EXPECT_EQ(Active(gift.GiftGem1000Wrapper), amount == 1000);
    EXPECT_EQ(Active(gift.GiftGem500Wrapper), amount == 500);
    EXPECT_FALSE(Active(gift.Claim));
    EXPECT_TRUE(Active(game.Ui().StartScreen->GemCountWrapper)) << "the gem counter is borrowed";
    engine::ui::Text& count = *game.Ui().StartScreen->GemCountText;
    // The count is sampled 1.02, 1.52 and 2.07 s after the reward frame. For 500 gems the first
    // sample must lie in 300 to 549, the second in 426 to 799, and the third must read 800.
    game.StepSeconds(1.02f);
    const int early = std::stoi(count.GetText());
    EXPECT_GE(early, 300);
    EXPECT_LT(early, 300 + amount / 2);
    game.StepSeconds(0.5f);
    const int middle = std::stoi(count.GetText());
    EXPECT_GT(middle, 300 + amount / 4);
    EXPECT_LT(middle, 300 + amount);
    game.StepSeconds(0.55f);
    EXPECT_EQ(count.GetText(), std::to_string(300 + amount));
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Win);
    // About 3.07 s after the reward the win screen must still be up, and by about 3.37 s the next
    // level must be built, so the wait is timed from the end of the count and not from the reward.
    game.StepSeconds(1.0f);
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Win) << "not before 1.2 s";
    game.StepSeconds(0.3f);
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), 7);
}

// The gem burst: a second after the gem reward the floating gems pop up one by one within the
// next second, each with a light haptic as it has grown, then fly to the counter for a second and
// go; the counter counts meanwhile.
TEST(GiftScreen, TheGemBurstPopsEachGemWithAHapticAndFliesThemToTheCounter) {
    CollectionGame game(CollectionOptions().Level(6).Before(Progress(80)));
    game.WinAndWait();
    GiftScreen& gift = game.Gift();
    const int gems = static_cast<int>(gift.FloatingGems.size());
    ASSERT_GT(gems, 0);
    // The win may have vibrated already, so only haptics beyond this number are counted.
    const int before = game.LightHaptics();
    const auto active = [&] {
        int n = 0;
        for (const auto& gem : gift.FloatingGems) {
            n += gem && gem->ActiveSelf() ? 1 : 0;
        }
        return n;
    };
    // Called directly and not through the claim and its video, so that the reward falls at a known
    // time zero.
    gift.OnGemGiftClaimed(500);
    struct Moment {
        float At;  // seconds after the reward
        int Haptics;
        // Gems that are active at that moment; -1 skips the check. At 1.32 s after the burst the
        // first gem may already be home while the last still flies, so no exact number can be
        // expected.
        int Active;
    };
    // Until the burst and the first pop (0.3 s of growth) nothing; every gem popped by 2.3 s;
    // every gem home by 3.3 s.
    const Moment moments[] = {{GiftScreen::GemBurstDelay - 0.05f, 0, 0},
                              {GiftScreen::GemBurstDelay + 0.28f, 0, gems},
                              {GiftScreen::GemBurstDelay + 1.32f, gems, -1},
                              {GiftScreen::GemBurstDelay + 2.35f, gems, 0}};
    float now = 0.0f;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.At);
        // The times count from the reward, so only the difference is stepped and the moments must
        // stay in ascending order. StepSeconds rounds to whole frames at 60 per second: from 0.28
        // to 1.32 is 1.04 s, which becomes 62 frames.
        game.StepSeconds(m.At - now);
        now = m.At;
        EXPECT_EQ(game.LightHaptics() - before, m.Haptics);
        if (m.Active >= 0) {
            EXPECT_EQ(active(), m.Active);
        }
    }
}

// The gem count stops at the largest int, as every counter does, instead of wrapping.
TEST(Gifts, AGemGiftNearTheLargestCountSaturates) {
    // Only 100 gems fit below the limit, so either gem gift, 500 or 1000, goes past it. All skins
    // are unlocked so that the random gift cannot be a skin, which would pay nothing.
    CollectionGame game(CollectionOptions().Level(6).Before([](engine::Preferences& prefs) {
        UnlockAllBut({})(prefs);
        prefs.SetInt(GameManager::GemKey, std::numeric_limits<int>::max() - 100);
    }));
    ASSERT_EQ(game.Gifts().CurrentGiftType, GiftType::Random);
    game.Gifts().ClaimGift();
    EXPECT_EQ(game.Manager().CollectedGemCount(), std::numeric_limits<int>::max());
}

// A game killed at the claim offer keeps its gift: the stored progress stays full until the
// player claims or gives up, and the next win offers the claim again.
TEST(GiftScreenDeathTest, AKillAtTheClaimOfferKeepsTheGift) {
    // In this style the child is a new process that runs the test from its beginning, not a fork
    // that continues from this point.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* Name;
        int Level;
        int Progress;
    };
    // The first gift, offered without a bar, and one whose bar has just filled.
    const Case cases[] = {{"first gift", 4, 0}, {"bar filled", 6, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::filesystem::path folder =
            // The same folder in the child, which runs this test again up to the statement below.
            std::filesystem::temp_directory_path() /
            ("zolvane-kill-at-gift-offer-" + std::to_string(c.Level));
        // Clears what an aborted earlier run may have left, since old progress could make the
        // check after the kill pass or fail wrongly.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // SIGKILL cannot be caught and no destructors run, so only what the game had already
        // written to the folder survives. This is what the second game below reads.
        EXPECT_EXIT(
            {
                CollectionGame game(
                    CollectionOptions().Level(c.Level).Before(Progress(c.Progress)).In(folder));
                game.WinAndWait();
                game.StepSeconds(1.6f);
                if (!Active(game.Gift().Claim)) {
                    // Without the offer the child leaves by a normal exit, which does not match
                    // KilledBySignal, so the test fails instead of passing on a kill that came too
                    // early.
                    std::exit(3);
                }
                std::raise(SIGKILL);
            },
            ::testing::KilledBySignal(SIGKILL), "");

        // CollectionGame always writes the level, so the one reached by the win is passed in: 5 or
        // 7. No progress is prepared here, so the full value can only come from the killed game.
        CollectionGame game(CollectionOptions().Level(c.Level + 1).In(folder));
        EXPECT_EQ(game.Manager().CurrentGiftProgress(), GameManager::MaxGiftProgress);
        game.WinAndWait();
        game.StepSeconds(1.6f);
        EXPECT_TRUE(Active(game.Gift().Claim)) << "the offer comes again";
        std::filesystem::remove_all(folder);
    }
}

// Wins levels until the gift screen offers its claim, pressing the way on after each win.
void PlayUntilClaim(CollectionGame& game) {
    // Twelve wins are enough from an empty bar, which takes five wins at a step of 20 and ten at a
    // step of 10. The limit keeps a gift that never comes from looping forever.
    for (int win = 0; win < 12; ++win) {
        game.WinAndWait();
        GiftScreen& gift = game.Gift();
        game.StepSeconds(1.6f);
        if (Active(gift.Claim)) {
            return;
        }
        // The gift screen shows its continue button when the bar has moved without filling;
        // otherwise the way on is the win screen's own button.
        if (Active(gift.TapToContinue)) {
            game.Tap(gift.TapToContinue);
        } else {
            game.Tap(game.Ui().WinScreen->NextLevel);
        }
        game.Manager().StartLevel();
    }
    ADD_FAILURE() << "no claim was offered";
}

// Claims two skins in one session, leaves the first unused and activates the second. Anything left
// over from the first reward would show as the wrong skin or as an extra level build.
TEST(GiftScreen, TwoSkinRewardsInOneRunActivateOnlyTheSecondSkinAndBuildOneLevel) {
    CollectionGame game(CollectionOptions().Level(9).Before(Progress(80)));
    std::vector<std::string> won;
    for (int reward = 0; reward < 2; ++reward) {
        PlayUntilClaim(game);
        ASSERT_EQ(game.Gifts().CurrentGiftType, GiftType::Skin);
        // Must be read before the claim, which clears the name and may store the next one.
        const std::string promised = game.Gifts().CurrentSelectedSkinGiftName();
        game.Tap(game.Gift().Claim);
        game.Step();
        EXPECT_EQ(game.Ads->Shown.back(), RewardType::RewardSkin);
        ASSERT_TRUE(Active(game.Gift().UseSkin));
        EXPECT_TRUE(game.Skins().GetSkinWithName(promised)->IsUnlocked);
        won.push_back(promised);
        if (reward == 0) {
            game.Tap(game.Gift().TapToContinue);
            EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "def") << "continuing leaves the skin unused";
            game.Manager().StartLevel();
            game.Manager().SetCurrentGiftProgress(80);
            // Level 19 chooses a skin gift, as level 9 did. Together with a progress of 80, the
            // next win fills the bar and offers a second skin.
            game.Manager().LevelManager->SetCurrentLevelNo(19);
            game.Gifts().Init();
        }
    }
    // The level and the number of builds are taken just before the tap, so that the checks below
    // measure this button alone: one more start screen and the same level number.
    const int level = game.Manager().LevelManager->CurrentLevelNo();
    const int builds = static_cast<int>(LogLinesWith(game.World(), "Showing Start Screen").size());
    game.Tap(game.Gift().UseSkin);
    game.StepSeconds(0.5f);
    // The active skin, the selected theme and the stored theme key must all name the second skin;
    // a stale key would bring back another theme at the next start.
    EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, won[1]);
    EXPECT_EQ(game.Manager().ThemeManager->CurrentlySelectedTheme->name, won[1]);
    EXPECT_EQ(game.Prefs().GetString(ThemeManager::ThemeKey), won[1]);
    EXPECT_EQ(static_cast<int>(LogLinesWith(game.World(), "Showing Start Screen").size()), builds + 1);
    EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), level);
}

}  // namespace
}  // namespace zolvane::testing
