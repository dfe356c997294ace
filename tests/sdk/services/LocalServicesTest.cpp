#include "sdk/services/LocalServices.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <fstream>
#include <map>

#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/settings/BuildSettings.h"

namespace sdk {
namespace {

namespace fs = std::filesystem;

class LocalServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log().SetEcho(false);
        engine::Log().SetCapture(true);
        _folder = fs::temp_directory_path() / ("zolvane-services-" + std::to_string(::getpid()));
        fs::remove_all(_folder);
        // Every variable reads as unset, so the environment of the machine cannot change the
        // settings under test.
        _settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
        ASSERT_TRUE(_settings.LoadFile(std::string(ZOLVANE_SOURCE_ASSETS) + "/settings.json"));
    }
    void TearDown() override {
        engine::Log().SetCapture(false);
        engine::Log().SetEcho(true);
        fs::remove_all(_folder);
    }

    fs::path _folder;
    engine::BuildSettings _settings;
    // The services read this through a lambda, so time stands still for them until a test adds to
    // it.
    double _now = 0.0;
    // The fixed seed makes the random fills, failures and duplicates repeat from run to run.
    engine::Random _random{2026};
};

// A player who watches every rewarded video the flaky network manages to deliver, for four hours,
// with a listener that pays each reward event it hears and logs it to the social SDK.
TEST_F(LocalServicesTest, AFlakyNetworkDeliversEveryPlayedVideosRewardAndTheOutboxHearsEachEvent) {
    _settings.SetOverride("AdNetworkFillRate", "0.3");
    _settings.SetOverride("AdNetworkFailureRate", "0.2");
    _settings.SetOverride("AdNetworkDuplicateRewardRate", "0.1");
    _settings.SetOverride("AdRewardedSeconds", "2");
    _settings.SetOverride("AdAutoClose", "1");
    LocalServices services(
        _settings, "settings.json", _folder, [this] { return _now; }, _random);
    ASSERT_TRUE(services.Errors.empty()) << services.Errors.front();
    const std::string unit = services.AdConfig.Units.Rewarded;
    ads::AdMediation& network = services.AdNetwork;

    std::map<std::string, int> counts;
    int rewardsOfCurrentShow = 0;
    std::vector<int> rewardsPerShow;
    // A negative value means that no retry is planned.
    double retryAt = -1.0;
    ads::AdEvents& e = network.Events();
    // All handlers are subscribed before InitializeSdk is called. This first one starts the cycle
    // of request, load, show, close and next request.
    e.OnSdkInitialized.Subscribe([&](const std::string&) {
        network.RegisterRewardedUnits({unit});
        network.RequestRewardedVideo(unit);
    });
    e.OnRewardedVideoLoaded.Subscribe([&](const std::string& id) { network.ShowRewardedVideo(id); });
    e.OnRewardedVideoFailed.Subscribe([&](const std::string&, const std::string& error) {
        ++counts[error];
        // A failed load is asked for again ten seconds later, by the frame loop. A failed playback
        // asks again at once.
        retryAt = _now + 10.0;
    });
    e.OnRewardedVideoFailedToPlay.Subscribe([&](const std::string& id, const std::string& error) {
        ++counts[error];
        network.RequestRewardedVideo(id);
    });
    e.OnRewardedVideoShown.Subscribe([&](const std::string&) {
        // A show's rewards are recorded when the next show begins, so a duplicate that comes late
        // is still counted with its own video. The first show has none before it to record, and
        // the last one stays out of the list.
        if (counts["shown"]++ > 0) {
            rewardsPerShow.push_back(rewardsOfCurrentShow);
        }
        rewardsOfCurrentShow = 0;
    });
    e.OnRewardedVideoReceivedReward.Subscribe([&](const std::string&, const std::string&, float) {
        ++counts["reward"];
        ++rewardsOfCurrentShow;
        services.Social.LogAppEvent("reward_type_complete", 1.0f);
        services.Analytics.LogEvent("reward_type_complete");
    });
    e.OnRewardedVideoClosed.Subscribe([&](const std::string& id) { network.RequestRewardedVideo(id); });

    services.Social.Init({});
    services.Analytics.CheckAndFixDependencies([](analytics::DependencyStatus) {});
    network.InitializeSdk(services.AdConfig.Units.Banner);
    // 4 * 3600 * 8 = 115200 frames of 0.125 s make 14400 s, or four hours. 0.125 is exact in
    // binary, so the clock gathers no rounding error.
    for (int frame = 0; frame < 4 * 3600 * 8; ++frame) {
        _now += 0.125;
        if (retryAt >= 0.0 && _now >= retryAt) {
            retryAt = -1.0;
            network.RequestRewardedVideo(unit);
        }
        network.Tick();
        services.Analytics.Tick();
        services.Social.Tick();
        // Flushing in every frame means that all rows are in the file when the reader opens it
        // below, while the services still exist.
        ASSERT_TRUE(services.EventOutbox.Flush());
    }

    const int shows = counts["shown"];
    // Gives the rates below enough samples and keeps the division by shows away from zero.
    ASSERT_GT(shows, 200);
    // Every video that played paid at least once; about a tenth paid twice.
    for (int paid : rewardsPerShow) {
        ASSERT_TRUE(paid == 1 || paid == 2) << paid;
    }
    // With 250 shows and 275 rewards this is 25 / 250 = 0.1.
    const double duplicated = static_cast<double>(counts["reward"] - shows) / shows;
    EXPECT_NEAR(duplicated, 0.1, 0.05);
    // Of the loads, a fifth failed and 30 % of the rest filled.
    const double loads = counts["NETWORK_ERROR"] + counts["NO_FILL"] + shows + counts["VIDEO_PLAYBACK_ERROR"];
    // Of 1000 finished loads about 200 would be network errors, and about 240 of the other 800
    // would fill. A filled one is shown at once and ends up as a show or a playback error, so both
    // belong in the sum.
    EXPECT_NEAR(counts["NETWORK_ERROR"] / loads, 0.2, 0.05);

    std::string error;
    auto reader = analytics::OutboxReader::Open(_folder / analytics::Outbox::FileName, &error);
    ASSERT_TRUE(reader) << error;
    // Last returns at most this many rows, so the limit must lie above the number of rewards or
    // the counts below would not match.
    const auto social = reader->Last(100000, analytics::services::Social);
    const auto analyticsRows = reader->Last(100000, analytics::services::Analytics);
    EXPECT_EQ(static_cast<int>(social.size()), counts["reward"]);
    // The analytics service took events only after its one-second start-up; the first reward
    // comes later than that, so it heard all of them too.
    EXPECT_EQ(static_cast<int>(analyticsRows.size()), counts["reward"]);
    EXPECT_EQ(social.front().Parameters, R"({"_valueToSum":1.0})");
}

TEST_F(LocalServicesTest, BadSettingsAndAnUnusableFolderAreReportedAndTheRestStillWorks) {
    _settings.SetOverride("AdUnitRewarded", "not-an-id");
    _settings.SetOverride("SocialSdkReadyDelay", "never");
    fs::create_directories(_folder);
    const fs::path file = _folder / "file";
    // A plain file is passed where a folder is expected, so the outbox cannot be created beneath
    // it.
    std::ofstream(file) << "x";
    LocalServices services(
        _settings, "settings.json", file, [this] { return _now; }, _random);
    // Stops the test on a different count, since the next lines index all three. The settings
    // errors come first and the outbox error last.
    ASSERT_EQ(services.Errors.size(), 3u);
    EXPECT_NE(services.Errors[0].find("settings.json: setting \"AdUnitRewarded\""), std::string::npos);
    EXPECT_NE(services.Errors[1].find("settings.json: setting \"SocialSdkReadyDelay\""), std::string::npos);
    EXPECT_NE(services.Errors[2].find("outbox " + (file / "outbox.sqlite").string()), std::string::npos);
    // The refused id is left empty, while the banner id from the same settings keeps its value.
    EXPECT_TRUE(services.AdConfig.Units.Rewarded.empty());
    EXPECT_EQ(services.AdConfig.Units.Banner.size(), 32u);
    bool logged = false;
    for (const engine::LogEntry& entry : engine::Log().Captured()) {
        logged = logged || entry.Text.find("AdUnitRewarded") != std::string::npos;
        // Messages may name a setting but must not repeat its value.
        EXPECT_EQ(entry.Text.find("not-an-id"), std::string::npos) << "a setting's value was logged";
    }
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace sdk
