#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameManager.h"
#include "game/framework/Log.h"
#include "game/scenes/Autoplay.h"
#include "game/scenes/GameSession.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/services/LocalServices.h"

namespace {

namespace fs = std::filesystem;

int CountLines(const engine::Logger& logger, const std::string& text) {
    int n = 0;
    for (const engine::LogEntry& entry : logger.Captured()) {
        n += entry.Text.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

// Thirty levels on a network that seldom fills, often fails, sometimes reports a reward twice or
// only after the close, whose player sometimes gives a video up halfway, and whose interstitials
// sometimes never start; played through the real buttons: skips, gem videos on the skin screen and
// gift claims. Afterwards the outbox and the purse must tell the same story as the videos that
// came on screen: each paid at most once, for the button that asked for it, and none given up paid.
TEST(FlakyNetworkPlay, ThirtyLevelsWithSkipsAndGemVideosPayEachShownVideoOnceForItsPurpose) {
    const fs::path folder =
        fs::temp_directory_path() / ("zolvane-flaky-network-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::path outboxFile;
    zolvane::AutoplayResult played;
    int gems = 0;
    int paidShows = 0;
    int ignoredRewards = 0;
    int failedLoads = 0;
    int hungInterstitials = 0;
    int givenUp = 0;
    int levelBefore = 0;
    int levelAfter = 0;
    {
        zolvane::SessionOptions options;
        options.DataFolder = folder;
        options.Seed = 2024;
        options.DrawEachFrame = false;
        options.SettingOverrides = {{"AdNetworkFillRate", "0.3"},
                                    {"AdNetworkFailureRate", "0.2"},
                                    {"AdNetworkDuplicateRewardRate", "0.1"},
                                    {"AdNetworkLateRewardRate", "0.1"},
                                    {"AdNetworkEarlyCloseRate", "0.25"},
                                    {"AdNetworkInterstitialHangRate", "0.5"},
                                    {"AdNetworkLoadLatencyMin", "0.2"},
                                    {"AdNetworkLoadLatencyMax", "1"},
                                    {"AdRewardedSeconds", "2"},
                                    {"AdInterstitialSeconds", "1"},
                                    {"AdAutoClose", "1"}};
        zolvane::GameSession session(options);
        // The controller's debug lines are counted below.
        session.World().MakeCurrent();
        Kestro::Log::SetIsDebug(true);
        session.World().GetLogger().SetEcho(false);
        session.World().GetLogger().SetCapture(true);
        ASSERT_NE(session.Services(), nullptr);
        ASSERT_TRUE(session.Services()->Errors.empty()) << session.Services()->Errors.front();
        outboxFile = session.Services()->EventOutbox.File();
        ASSERT_TRUE(session.StepUntil([&] { return session.IsStarted(); }, 10.0f));
        levelBefore = session.Manager()->GetCurrentLevel();

        zolvane::Autoplay bot(session);
        bot.SkipEvery = 3;
        bot.GemVideoEvery = 2;
        bot.ClaimGifts = true;
        played = bot.Play(30);
        ASSERT_TRUE(played.Ok) << played.Problem;
        // Late rewards still on their way arrive; nothing else may pay.
        session.Step(600);

        zolvane::GameManager* manager = session.Manager();
        gems = manager->CollectedGemCount();
        levelAfter = manager->GetCurrentLevel();
        paidShows = session.World().GetPreferences().GetInt(zolvane::VideoAdsMoPub::PaidRewardsKey, 0);
        ignoredRewards =
            CountLines(session.World().GetLogger(), "Reward with no show waiting for it, ignored.");
        failedLoads = CountLines(session.World().GetLogger(), "OnRewardedFailToShow");
        givenUp = CountLines(session.World().GetLogger(), "closed without a reward; settled unpaid.");
        hungInterstitials = CountLines(session.World().GetLogger(),
                                       "Interstitial did not start in time; going on without it.");
    }
    EXPECT_EQ(levelAfter - levelBefore, 30);

    std::string error;
    auto reader = sdk::analytics::OutboxReader::Open(outboxFile, &error);
    ASSERT_TRUE(reader) << error;
    std::map<std::string, int> completed;  // by reward name
    int impressions = 0;
    int completions = 0;
    int claims = 0;
    int giftGems = 0;
    // A reward pays the video on screen last, once: each completion names the purpose of the
    // impression before it, and no two completions follow one impression.
    std::string lastShown;
    int paidForLastShown = 0;
    int strayCompletions = 0;
    for (const sdk::analytics::OutboxRow& row : reader->Last(1'000'000, "social")) {
        const nlohmann::json parameters = nlohmann::json::parse(row.Parameters);
        if (row.Name == "reward_type_impression") {
            ++impressions;
            lastShown = parameters.at("reward_name").get<std::string>();
            paidForLastShown = 0;
        } else if (row.Name == "reward_type_complete") {
            ++completions;
            const std::string name = parameters.at("reward_name").get<std::string>();
            ++completed[name];
            strayCompletions += name != lastShown || ++paidForLastShown > 1 ? 1 : 0;
        } else if (row.Name == "WinRewardClaim") {
            ++claims;
            const std::string reward = parameters.at("reward").get<std::string>();
            giftGems += reward == "Gift_Gem500" ? 500 : reward == "Gift_Gem1000" ? 1000 : 0;
        }
    }
    int skipped = 0;
    for (const zolvane::AutoplayLevelReport& level : played.Levels) {
        skipped += level.Skipped ? 1 : 0;
    }

    // The flaky network did its worst, and the buttons still got videos to show.
    EXPECT_GT(ignoredRewards, 0);
    EXPECT_GT(failedLoads, 0);
    EXPECT_GT(played.SkipVideos, 0);
    EXPECT_GT(played.GemVideos, 0);
    EXPECT_GT(hungInterstitials, 0);
    EXPECT_GT(givenUp, 0);
    EXPECT_LT(completions, impressions) << "some videos were given up";

    // Every video on screen was paid at most once: none twice for a repeated reward, none for a
    // video given up; the paid count went to the preferences with the rewards.
    EXPECT_EQ(paidShows, completions);
    // Each for its own purpose, and never one that was not shown.
    EXPECT_EQ(completed["Skip"], skipped);
    EXPECT_LE(completed["Skip"], played.SkipVideos);
    EXPECT_LE(completed["250Gem"], played.GemVideos);
    EXPECT_EQ(completed["WinReward_Gift"] + completed["WinReward_Skin"], claims);
    EXPECT_EQ(completed["unknown"], 0);
    EXPECT_EQ(strayCompletions, 0);
    // The bot spends nothing: the purse holds the gem videos and the gem gifts.
    EXPECT_EQ(gems, 250 * completed["250Gem"] + giftGems);

    reader.reset();
    fs::remove_all(folder);
}

}  // namespace
