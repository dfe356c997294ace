#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameManager.h"
#include "game/scenes/GameSession.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/services/LocalServices.h"

namespace {

namespace fs = std::filesystem;

// What the game manager took from the A/B values when the game scene loaded.
struct InForce {
    float InterstitialDelay = 0;
    float RewardedDelay = 0;
    float GameCount = 0;
    // The start-up delay of later runs ("first_session_delay") and the delay before the very
    // first interstitial ("session_delay"): the names cross, the rules must not.
    float SessionFirstDelay = 0;
    float FirstDelay = 0;
    int LevelDelay = 0;
    bool SortWithTypeCheck = true;
    int AdFreqGroup = 0;
};

// Starts a game on the player's folder with the remote document at `source`, as a player would.
InForce StartWith(const fs::path& folder, const std::string& source) {
    zolvane::SessionOptions options;
    options.DataFolder = folder;
    options.Seed = 7;
    options.DrawEachFrame = false;
    options.SettingOverrides = {{"RemoteConfigSource", source}};
    zolvane::GameSession session(options);
    session.World().GetLogger().SetEcho(false);
    EXPECT_TRUE(session.StepUntil([&] { return session.IsStarted(); }, 6.0f));
    zolvane::GameManager* manager = session.Manager();
    InForce seen;
    if (manager == nullptr || !manager->Ads) {
        ADD_FAILURE() << "the game did not start";
        return seen;
    }
    const zolvane::VideoAdRules& rules = manager->Ads->Rules();
    seen.InterstitialDelay = rules.DelayBetweenInterstitials();
    seen.RewardedDelay = rules.DelayAfterRewardedVideo();
    seen.GameCount = rules.MaxGamesBetweenInterstitials();
    seen.SessionFirstDelay = rules.SessionFirstInterstitialDelay();
    seen.FirstDelay = rules.FirstInterstitialDelay();
    seen.LevelDelay = rules.LevelDelay();
    seen.SortWithTypeCheck = manager->IsSortingWithTypeCheck;
    seen.AdFreqGroup = session.World().GetPreferences().GetInt("ad_freq", -2);
    // The services get the queued events before the run ends.
    session.Step(120);
    return seen;
}

void WriteRemote(const fs::path& file, const nlohmann::json& abDocument) {
    std::ofstream(file) << nlohmann::json{{"ab", abDocument.dump()}}.dump();
}

int CountEvents(const fs::path& folder, const std::string& name) {
    std::string error;
    auto reader = sdk::analytics::OutboxReader::Open(folder / "outbox.sqlite", &error);
    if (!reader) {
        ADD_FAILURE() << error;
        return -1;
    }
    int n = 0;
    for (const sdk::analytics::OutboxRow& row : reader->Last(100'000, "analytics")) {
        n += row.Name == name ? 1 : 0;
    }
    return n;
}

// A remote A/B document reaches the pacing rules and the sorting rule of the running game: the
// player enters the one group on the first start, keeps it on the next without being drawn again,
// keeps it when the fetch fails, and is back on the defaults once the test is purged.
TEST(RemoteAbInPlay, TheFetchedDocumentDecidesThePacingAndSortingRulesAcrossStarts) {
    const fs::path folder = fs::temp_directory_path() / ("zolvane-remote-ab-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "remote");
    const nlohmann::json adFreq = {{"type", "ad_freq"},
                                   {"name", "freq_winter"},
                                   {"groups",
                                    {{{"group", "B"},
                                      {"percent", 1.0},
                                      {"values",
                                       {{"interstitial_delay", 45},
                                        {"after_rewarded_delay", 35},
                                        {"game_count", 3},
                                        {"first_session_delay", 50},
                                        {"session_delay", 20},
                                        {"session_level", 4}}}}}}};
    const nlohmann::json sorting = {
        {"type", "sorting_type"},
        {"name", "sort_free"},
        {"groups", {{{"group", "A"}, {"percent", 1.0}, {"values", {{"sort_with_type_check", false}}}}}}};
    WriteRemote(folder / "remote" / "first.json", nlohmann::json::array({adFreq, sorting}));
    nlohmann::json purged = adFreq;
    purged["purge"] = true;
    WriteRemote(folder / "remote" / "purge.json", nlohmann::json::array({purged, sorting}));

    const InForce first = StartWith(folder, (folder / "remote" / "first.json").string());
    EXPECT_EQ(first.InterstitialDelay, 45);
    EXPECT_EQ(first.RewardedDelay, 35);
    EXPECT_EQ(first.GameCount, 3);
    EXPECT_EQ(first.SessionFirstDelay, 50);
    EXPECT_EQ(first.FirstDelay, 20);
    EXPECT_EQ(first.LevelDelay, 4);
    EXPECT_FALSE(first.SortWithTypeCheck);
    EXPECT_EQ(first.AdFreqGroup, 0);

    // A fetch that fails keeps what was stored.
    const InForce offline = StartWith(folder, (folder / "remote" / "missing.json").string());
    EXPECT_EQ(offline.InterstitialDelay, 45);
    EXPECT_EQ(offline.GameCount, 3);
    EXPECT_FALSE(offline.SortWithTypeCheck);

    const InForce afterPurge = StartWith(folder, (folder / "remote" / "purge.json").string());
    EXPECT_EQ(afterPurge.InterstitialDelay, 30);
    EXPECT_EQ(afterPurge.GameCount, 1000);
    EXPECT_EQ(afterPurge.AdFreqGroup, -3);
    EXPECT_FALSE(afterPurge.SortWithTypeCheck) << "the purge is for the pacing test only";

    // Two tests entered once each, one purge, whatever the number of starts.
    EXPECT_EQ(CountEvents(folder, "ABTestEnter"), 2);
    EXPECT_EQ(CountEvents(folder, "PurgeAbTest"), 1);
    fs::remove_all(folder);
}

}  // namespace
