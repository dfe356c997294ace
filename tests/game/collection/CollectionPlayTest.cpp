// The collection played end to end, headless, with the real buttons: twenty levels won by the
// bot, the gifts claimed through rewarded videos, a skin bought with gems and the next level
// played in it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/board/ThemeManager.h"
#include "game/scenes/Autoplay.h"
#include "tests/game/collection/CollectionTestSupport.h"

namespace zolvane::testing {
namespace {

TEST(CollectionPlay, TwentyWinsWithClaimedGiftsThenASkinBoughtWithGemsAndALevelPlayedInIt) {
    CollectionGame game(CollectionOptions().Level(0).Before(
        [](engine::Preferences& prefs) { prefs.SetInt(GameManager::RatedOnceKey, 1); }));
    Autoplay bot(*game.Session);
    bot.ClaimGifts = true;
    const AutoplayResult result = bot.Play(20);
    ASSERT_TRUE(result.Ok) << result.Problem;
    EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), 20);
    // The bot stops on the last win; its gift is claimed by hand, with the same buttons.
    GiftScreen& gift = game.Gift();
    ASSERT_TRUE(game.Session->StepUntil([&] { return Active(gift.Claim); }, 5.0f));
    game.Tap(gift.Claim);
    game.Step();
    if (Active(gift.UseSkin)) {
        game.Tap(gift.TapToContinue);
    } else {
        game.StepSeconds(3.5f);
    }
    // A gift on every fifth win: a skin at 5 and 15, a surprise at 10 and 20.
    const std::vector<RewardType> expected{RewardType::RewardSkin, RewardType::RewardGift,
                                           RewardType::RewardSkin, RewardType::RewardGift};
    EXPECT_EQ(game.Ads->Shown, expected);
    EXPECT_EQ(LogLinesWith(game.World(), "Sending Analytics: WinRewardClaim: Skin_").size(), 2u);
    EXPECT_EQ(LogLinesWith(game.World(), "Sending Analytics: WinRewardClaim: Gift_").size(), 2u);
    const int unlockedByGifts = static_cast<int>(game.StoredUnlocks().size()) - 1;
    EXPECT_GE(unlockedByGifts, 2);
    EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "def") << "the bot used no won skin";

    // Gems from videos until a common skin is affordable, then the random unlock.
    ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    ASSERT_EQ(screen.Scroll->CurrentPage(), 0);
    while (game.Manager().CollectedGemCount() < GameManager::Economy().CommonUnlockCost) {
        game.Tap(screen.WatchButton);
        game.StepSeconds(0.6f);
    }
    const int gems = game.Manager().CollectedGemCount();
    ASSERT_GT(game.Skins().GetLockedSkinCountOf(SkinRarity::Common), 0);
    game.Tap(screen.UnlockRandomButton);
    game.StepSeconds(5.0f);
    EXPECT_FALSE(screen.IsChoosing());
    const SkinDataPtr bought = game.Skins().CurrentHoopSkin();
    EXPECT_EQ(bought->Rarity, SkinRarity::Common);
    EXPECT_NE(bought->SkinName, "def");
    EXPECT_EQ(game.Manager().CollectedGemCount(), gems - GameManager::Economy().CommonUnlockCost);

    game.Tap(screen.CloseButton);
    game.StepSeconds(0.5f);
    ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Start);
    EXPECT_EQ(ThemeManager::CurrentTheme()->name, bought->SkinName);
    const AutoplayResult next = bot.Play(1);
    ASSERT_TRUE(next.Ok) << next.Problem;
    EXPECT_EQ(game.Manager().LevelManager->CurrentLevelNo(), 21);
    EXPECT_EQ(ThemeManager::CurrentTheme()->name, bought->SkinName)
        << "the level after is in the bought skin";
    EXPECT_EQ(game.Prefs().GetString(ThemeManager::ThemeKey), bought->SkinName);
}

}  // namespace
}  // namespace zolvane::testing
