#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameTypes.h"
#include "game/framework/DebugOptions.h"
#include "game/framework/Log.h"
#include "sdk/ads/AdMediation.h"

namespace {

using zolvane::RewardType;
using zolvane::VideoAdsMoPub;

// What the game hears from the controller.
struct RecordingHooks : zolvane::IKestroGameHooks {
    // Payments in the order they came, so that one comparison catches a missing, repeated or
    // swapped reward.
    std::vector<RewardType> Paid;
    int InterstitialsFinished = 0;
    int BannersShown = 0;
    int GetCurrentLevel() override { return 3; }
    void OnAdsLoadingFinished() override {}
    void OnInterstitialFinished() override { ++InterstitialsFinished; }
    void OnRewardedFinished(RewardType type) override { Paid.push_back(type); }
    void OnRewardedReady(const std::string&) override {}
    void OnRewardedExpired(RewardType) override {}
    void OnRewardedShown() override {}
    void OnBannerShown(float) override { ++BannersShown; }
    void OnBannerHid() override {}
    bool IsDebug() override { return true; }
};

// All six ids differ, so a check on a unit shows both its format and whether it is the test one.
sdk::ads::AdUnitIds Units() {
    return {"0000000000000000000000000000000b", "0000000000000000000000000000000i",
            "0000000000000000000000000000000r", "1111111111111111111111111111111b",
            "1111111111111111111111111111111i", "1111111111111111111111111111111r"};
}

// The controller over the local network on the world's real clock, with every ad line captured
// together with the time of the frame that wrote it.
class Ads {
public:
    explicit Ads(sdk::ads::AdNetworkSettings settings, bool developerBuild = false) {
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        Kestro::Log::SetIsDebug(true);
        world.GetApplication().SetDeveloperBuild(developerBuild);
        network = std::make_unique<sdk::ads::AdMediation>(
            settings, [this] { return world.GetClock().RealTime(); }, random);
        ads = engine::GameObject::Create("Ads")->AddComponent<VideoAdsMoPub>();
        ads->SetHooks(&hooks);
        ads->Connect(network.get(), Units());
        ads->Rules().SetRules({.InterstitialGameCount = 1000});
    }
    void Start() { network->InitializeSdk(Units().Interstitial); }
    // Runs frames of 0.05 s, ticking the network as its scene component does.
    void Run(float seconds) {
        const double until = world.GetClock().RealTime() + seconds - 1e-6;
        while (world.GetClock().RealTime() < until) {
            world.Step(0.05f);
            network->Tick();
            if (network->IsShowingFullScreenAd() && network->CanClose()) {
                network->CloseShowingAd();
            }
            Collect();
        }
    }
    // The ad lines beginning with `prefix`, with their times.
    std::vector<std::pair<double, std::string>> Lines(const std::string& prefix) {
        Collect();
        std::vector<std::pair<double, std::string>> found;
        for (const auto& line : _lines) {
            if (line.second.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    // The network and the hooks outlive the world, whose controller unsubscribes as it goes.
    engine::Random random{11};
    std::unique_ptr<sdk::ads::AdMediation> network;
    RecordingHooks hooks;
    engine::World world;
    VideoAdsMoPub* ads = nullptr;

private:
    void Collect() {
        const std::string marker = "] [Ads] ";
        for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
            const auto at = entry.Text.find(marker);
            if (at != std::string::npos) {
                _lines.emplace_back(world.GetClock().RealTime(), entry.Text.substr(at + marker.size()));
            }
        }
        // Without this, the next frame would store the same lines again and the counts would grow.
        world.GetLogger().ClearCaptured();
    }
    std::vector<std::pair<double, std::string>> _lines;
};

// A network where each load succeeds after exactly 0.1 s: equal latency bounds leave nothing to
// chance. Tests change single fields of the copy they get to bring in one kind of trouble.
sdk::ads::AdNetworkSettings Reliable() {
    sdk::ads::AdNetworkSettings s;
    s.InitDelay = 0.0;
    s.FillRate = 1.0;
    s.FailureRate = 0.0;
    s.LoadLatencyMin = 0.1;
    s.LoadLatencyMax = 0.1;
    s.RewardedSeconds = 1.0;
    s.InterstitialSeconds = 1.0;
    return s;
}

TEST(VideoAdsTest, StartupRequestsTheInterstitialAtOnceTheRewardedHalfASecondLaterAndTheBannerAtOne) {
    Ads run(Reliable());
    run.Start();
    run.Run(0.05f);
    const double start = run.Lines("Load Interstitial").at(0).first;
    run.Run(2.0f);
    // Requests can only fall on frames, so the tolerance is one frame of 0.05 s plus a little for
    // rounding.
    EXPECT_NEAR(run.Lines("Load RewardedVideo " + Units().Rewarded).at(0).first - start, 0.5, 0.051);
    EXPECT_NEAR(run.Lines("Load Banner").at(0).first - start, 1.0, 0.051);
    EXPECT_EQ(run.hooks.BannersShown, 1);
}

TEST(VideoAdsTest, ShowingWithNothingLoadedRequestsOneAndKeepsTheLastPurpose) {
    Ads run(Reliable());
    // The network was never started, so no video can be ready. The refused show must leave the
    // last purpose at Unknown, or a later reward could be taken for a Gem one.
    EXPECT_FALSE(run.ads->ShowRewarded(RewardType::Gem));
    EXPECT_EQ(run.Lines("Don't have rewarded video to show.").size(), 1u);
    EXPECT_EQ(run.Lines("Load RewardedVideo").size(), 1u);
    EXPECT_EQ(run.ads->LastRewardType(), RewardType::Unknown);
    EXPECT_FALSE(run.ads->ShowInterstitial());
}

TEST(VideoAdsTest, ADeveloperBuildWithTheTestAdsOptionUsesTheTestUnitsForEveryPurposeAndFormat) {
    for (const auto& [developerBuild, option] :
         {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}, std::pair{true, true}}) {
        Ads run(Reliable(), developerBuild);
        Kestro::DebugOptions::Current().SetIsUsingTestAds(option);
        run.Start();
        run.Run(0.1f);
        const bool developer = developerBuild && option;
        SCOPED_TRACE(std::string(developerBuild ? "developer" : "player") + (option ? ", test ads on" : ""));
        const sdk::ads::AdUnitIds u = Units();
        EXPECT_EQ(run.ads->BannerUnits().at(0), developer ? u.BannerTest : u.Banner);
        EXPECT_EQ(run.ads->InterstitialUnits().at(0), developer ? u.InterstitialTest : u.Interstitial);
        EXPECT_EQ(run.ads->RewardedUnits().at(0), developer ? u.RewardedTest : u.Rewarded);
        for (RewardType type : {RewardType::Skip, RewardType::Gem, RewardType::RewardSkin,
                                RewardType::RewardGift, RewardType::Hint}) {
            EXPECT_EQ(run.ads->UnitFor(type), developer ? u.RewardedTest : u.Rewarded);
        }
    }
}

TEST(VideoAdsTest, AFailingBannerIsTriedThreeTimesTenSecondsApartAndASuccessResetsTheCount) {
    sdk::ads::AdNetworkSettings failing = Reliable();
    failing.FailureRate = 1.0;
    Ads run(failing);
    run.Start();
    run.Run(60.0f);
    const auto loads = run.Lines("Load Banner");
    // One first request and three retries. They are over after about 31 s, so the rest of the 60 s
    // shows that no fifth follows.
    ASSERT_EQ(loads.size(), 4u);
    for (std::size_t i = 1; i < loads.size(); ++i) {
        // A failure is known 0.1 s after its request and the wait of 10 s starts then, which gives
        // 10.1 s between requests. The tolerance covers two frames.
        EXPECT_NEAR(loads[i].first - loads[i - 1].first, 10.1, 0.11);
    }
    EXPECT_EQ(run.ads->BannerTry(), 3);

    Ads recovering(failing);
    recovering.Start();
    recovering.Run(12.0f);  // two failures: one retry made, one due
    EXPECT_EQ(recovering.ads->BannerTry(), 2);
    // The requests at about 1 s and 11.1 s have failed, and the next is due near 21.2 s. Changing
    // the settings now lets that one succeed before the run ends at 22 s.
    recovering.network->SetSettings(Reliable());
    recovering.Run(10.0f);
    EXPECT_EQ(recovering.ads->BannerTry(), 0);
    EXPECT_EQ(recovering.hooks.BannersShown, 1);
}

TEST(VideoAdsTest, ASkinVideoIsPaidAsASkinReward) {
    Ads run(Reliable());
    run.Start();
    // The rewarded request goes out at about 0.5 s and loads in 0.1 s, so a video is ready by the
    // end of this second.
    run.Run(1.0f);
    ASSERT_TRUE(run.ads->ShowRewarded(RewardType::RewardSkin));
    run.Run(3.0f);
    EXPECT_EQ(run.hooks.Paid, std::vector<RewardType>{RewardType::RewardSkin});
    EXPECT_EQ(run.Lines("Showing rewarded of type WinReward_Skin").size(), 1u);
}

// Each rewarded show is paid at most once, for its own purpose, and never for another show: the
// reward with its video, a late one soon after the close, none for a video given up (whose purpose
// the next video's reward must not pay), a repeat, a reward that no show asked for, and one that
// comes long after its video closed.
TEST(VideoAdsTest, EachRewardedShowIsPaidAtMostOnceForItsOwnPurpose) {
    struct Case {
        const char* Name;
        double DuplicateRate;
        double LateRate;
        double LateDelay;
        std::function<void(Ads&)> Play;
        std::vector<RewardType> Paid;
        const char* IgnoredLine;  // logged once for the reward that paid nothing; null for none
    };
    const auto watch = [](RewardType type) {
        return [type](Ads& run) {
            ASSERT_TRUE(run.ads->ShowRewarded(type));
            run.Run(4.0f);
        };
    };
    const auto giveUpThenWatch = [](Ads& run) {
        ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Skip));
        run.Run(0.3f);
        ASSERT_TRUE(run.network->CloseShowingAdEarly());
        run.Run(1.0f);
        ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Gem));
        run.Run(4.0f);
    };
    const Case cases[] = {
        {"reward then close", 0.0, 0.0, 0.0, watch(RewardType::Gem), {RewardType::Gem}, nullptr},
        {"close then a late reward", 0.0, 1.0, 2.0, watch(RewardType::Skip), {RewardType::Skip}, nullptr},
        {"given up, then the next video", 0.0, 0.0, 0.0, giveUpThenWatch, {RewardType::Gem}, nullptr},
        {"a repeated reward",
         1.0,
         0.0,
         0.0,
         watch(RewardType::Gem),
         {RewardType::Gem},
         "Reward with no show waiting for it, ignored."},
        {"a repeated hint reward",
         1.0,
         0.0,
         0.0,
         watch(RewardType::Hint),
         {RewardType::Hint},
         "Reward with no show waiting for it, ignored."},
        {"a hint video closed early, then a skip video",
         0.0,
         0.0,
         0.0,
         [](Ads& run) {
             ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Hint));
             run.Run(0.3f);
             ASSERT_TRUE(run.network->CloseShowingAdEarly());
             run.Run(1.0f);
             ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Skip));
             run.Run(4.0f);
         },
         {RewardType::Skip},
         nullptr},
        {"a reward with no show",
         0.0,
         0.0,
         0.0,
         [](Ads& run) {
             run.network->Events().OnRewardedVideoReceivedReward.Raise(Units().Rewarded, "Reward", 1.0f);
             run.Run(1.0f);
         },
         {},
         "Reward with no show waiting for it, ignored."},
        {"a reward long after the close",
         0.0,
         1.0,
         VideoAdsMoPub::LateRewardWindow + 2.0,
         [](Ads& run) {
             ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Skip));
             run.Run(VideoAdsMoPub::LateRewardWindow + 5.0f);
         },
         {},
         "Reward long after its show closed, ignored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        sdk::ads::AdNetworkSettings s = Reliable();
        s.DuplicateRewardRate = c.DuplicateRate;
        s.LateRewardRate = c.LateRate;
        s.LateRewardDelay = c.LateDelay;
        Ads run(s);
        run.Start();
        run.Run(1.0f);
        c.Play(run);
        EXPECT_EQ(run.hooks.Paid, c.Paid);
        EXPECT_EQ(run.world.GetPreferences().GetInt(VideoAdsMoPub::PaidRewardsKey, 0),
                  static_cast<int>(c.Paid.size()));
        EXPECT_FALSE(run.ads->ShowAwaitingReward().has_value());
        EXPECT_EQ(run.Lines("Reward ").size(), c.IgnoredLine ? 1u : 0u);
        if (c.IgnoredLine) {
            EXPECT_EQ(run.Lines(c.IgnoredLine).size(), 1u);
        }
    }
}

// A video given up is settled unpaid when the next one starts, and says so; its late reward, had
// one come, could not be told from the next video's own.
TEST(VideoAdsTest, AVideoClosedEarlyIsSettledUnpaidWhenTheNextOneStarts) {
    Ads run(Reliable());
    run.Start();
    run.Run(1.0f);
    ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Skip));
    run.Run(0.3f);
    ASSERT_TRUE(run.network->CloseShowingAdEarly());
    run.Run(0.5f);
    EXPECT_EQ(run.ads->ShowAwaitingReward(), RewardType::Skip) << "a late reward may still pay it";
    ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Gem));
    EXPECT_EQ(run.ads->ShowAwaitingReward(), RewardType::Gem);
    EXPECT_EQ(run.Lines("Rewarded Skip closed without a reward; settled unpaid.").size(), 1u);
    run.Run(4.0f);
    EXPECT_EQ(run.hooks.Paid, std::vector<RewardType>{RewardType::Gem});
}

// A network that never says whether a started interstitial played does not keep the game waiting:
// after the time-out the level is handed back once, as after a failure, and the next
// interstitial's wait is its own.
TEST(VideoAdsTest, AHungInterstitialHandsTheLevelBackAfterTheTimeOut) {
    sdk::ads::AdNetworkSettings hanging = Reliable();
    hanging.InterstitialHangRate = 1.0;
    Ads run(hanging);
    run.Start();
    run.Run(1.0f);
    ASSERT_TRUE(run.ads->ShowInterstitial());
    run.Run(VideoAdsMoPub::InterstitialShowTimeout - 0.5f);
    EXPECT_EQ(run.hooks.InterstitialsFinished, 0) << "a slow start is still waited for";
    run.Run(1.0f);
    EXPECT_EQ(run.hooks.InterstitialsFinished, 1);
    EXPECT_EQ(run.Lines("Interstitial did not start in time; going on without it.").size(), 1u);

    run.network->SetSettings(Reliable());
    EXPECT_FALSE(run.ads->ShowInterstitial()) << "the hung ad is spent; a new one is requested";
    run.Run(1.0f);
    ASSERT_TRUE(run.ads->ShowInterstitial());
    run.Run(VideoAdsMoPub::InterstitialShowTimeout + 1.0f);
    EXPECT_EQ(run.hooks.InterstitialsFinished, 2);
    EXPECT_EQ(run.Lines("Interstitial did not start in time").size(), 1u) << "only the hung one";
}

TEST(VideoAdsTest, AnInterstitialShownTellsTheGameAndItsDismissalResetsThePacing) {
    Ads run(Reliable());
    run.Start();
    run.Run(1.0f);
    // Raises the game count above 0, so that the reset by the dismissal can be seen below.
    run.ads->GameEnded(true);
    ASSERT_TRUE(run.ads->ShowInterstitial());
    run.Run(2.0f);
    EXPECT_EQ(run.hooks.InterstitialsFinished, 1);
    EXPECT_EQ(run.ads->Rules().GameCountFromInterstitial(), 0);
    EXPECT_TRUE(run.ads->Rules().IsEverInterstitialDisplayed());
    // One request from the startup and one to replace the ad that was shown.
    EXPECT_EQ(run.Lines("Load Interstitial").size(), 2u);
}

// The network's reward event names only the unit, which every purpose shares, so a repeat cannot
// be told from the reward of the video started after it. It pays the show waiting (the second
// video, early); that show's own reward then finds none waiting: each purpose is paid once.
TEST(VideoAdsTest, ARepeatedRewardArrivingAfterTheNextVideoStartedPaysThatVideoOnlyOnce) {
    sdk::ads::AdNetworkSettings s = Reliable();
    s.DuplicateRewardRate = 1.0;
    Ads run(s);
    run.Start();
    run.Run(1.0f);
    ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Skip));
    // Single frames stop the run as soon as the first reward is paid, before its repeat arrives.
    // The limit of 60 frames, 3 s, ends the loop if no reward comes.
    for (int i = 0; i < 60 && run.hooks.Paid.empty(); ++i) {
        run.Run(0.05f);
    }
    ASSERT_EQ(run.hooks.Paid, std::vector<RewardType>{RewardType::Skip});
    // Waits only until the next video is ready, at most 0.5 s, since the repeat must still be
    // outstanding when that video starts.
    for (int i = 0; i < 10 && !run.ads->ShouldOfferRewardedVideo(RewardType::Gem); ++i) {
        run.Run(0.05f);
    }
    // The repeat of the first reward is still on its way.
    ASSERT_EQ(run.Lines("OnRewardedComplete").size(), 1u);
    ASSERT_TRUE(run.ads->ShowRewarded(RewardType::Gem));
    run.Run(5.0f);
    EXPECT_EQ(run.hooks.Paid, (std::vector<RewardType>{RewardType::Skip, RewardType::Gem}));
    // Two shows with two rewards each make four events. Skip's first pays Skip and its repeat pays
    // Gem; Gem's own reward and its repeat are the two ignored.
    EXPECT_EQ(run.Lines("OnRewardedComplete").size(), 4u);
    EXPECT_EQ(run.Lines("Reward with no show waiting for it, ignored.").size(), 2u);
    EXPECT_EQ(run.world.GetPreferences().GetInt(VideoAdsMoPub::PaidRewardsKey), 2);
}

// The game builds no level while an interstitial it was promised is on its way; one that fails to
// play hands the level back, and a failed load, which no show waits for, builds nothing.
TEST(VideoAdsTest, AnInterstitialThatFailsToPlayStillLetsTheGameBuildItsLevel) {
    Ads run(Reliable());
    run.Start();
    run.Run(1.0f);
    sdk::ads::AdNetworkSettings broken = Reliable();
    broken.FailureRate = 1.0;
    // The interstitial is already loaded, so the failure rate of 1 strikes when it is played, not
    // when it is requested.
    run.network->SetSettings(broken);
    ASSERT_TRUE(run.ads->ShowInterstitial());
    run.Run(0.5f);
    // The game is told that the interstitial finished even though it never played, because its
    // next level waits for this call.
    EXPECT_EQ(run.hooks.InterstitialsFinished, 1);
    EXPECT_EQ(run.Lines("OnInterstitialFail: VIDEO_PLAYBACK_ERROR").size(), 1u);

    // No interstitial is loaded any more, so the call promises nothing. The count must therefore
    // stay at 1 when the load fails; another call would build a level twice.
    EXPECT_FALSE(run.ads->ShowInterstitial());
    run.Run(0.5f);
    EXPECT_EQ(run.Lines("OnInterstitialFail: NETWORK_ERROR").size(), 1u);
    EXPECT_EQ(run.hooks.InterstitialsFinished, 1);
}

}  // namespace
