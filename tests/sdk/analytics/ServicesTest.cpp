/*
 * Checks the three event services that share one Outbox: when they start to accept events, which
 * names and values they take, and what they store. Time comes from a number in the fixture, and a
 * service notices a change of it when Tick is called, so a test sets the time, ticks and then
 * looks. The services differ before they are ready: two refuse events, while the game analytics
 * one holds them once Initialize was called. The last test reads the delays themselves from
 * settings.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/settings/BuildSettings.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/GameAnalyticsSdk.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/analytics/SocialSdk.h"

namespace sdk::analytics {
namespace {

namespace fs = std::filesystem;

// The services hold on to the fixture's outbox and clock, so they are created inside the test body
// and are gone before the fixture is.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log().SetEcho(false);
        engine::Log().SetCapture(true);
        engine::Log().ClearCaptured();
        _folder =
            fs::temp_directory_path() / ("zolvane-services-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        ASSERT_TRUE(_outbox.Open(_folder));
        // The three delays replace the defaults, so the times used in the tests do not depend on
        // what the defaults are.
        _settings.AnalyticsReadyDelay = 1.0;
        _settings.SocialReadyDelay = 0.5;
        _settings.GameAnalyticsReadyDelay = 0.25;
    }
    void TearDown() override {
        engine::Log().SetCapture(false);
        engine::Log().SetEcho(true);
        fs::remove_all(_folder);
    }

    // "service name parameters" per stored row.
    std::vector<std::string> Rows() {
        // Accepted events wait in the outbox until a flush, and the reader sees the file alone.
        // Without this line the list would lack the newest events.
        EXPECT_TRUE(_outbox.Flush());
        std::string error;
        auto reader = OutboxReader::Open(_folder / Outbox::FileName, &error);
        EXPECT_TRUE(reader) << error;
        std::vector<std::string> lines;
        for (const OutboxRow& row : reader ? reader->Last(1000) : std::vector<OutboxRow>{}) {
            lines.push_back(row.Service + " " + row.Name + " " + row.Parameters);
        }
        return lines;
    }

    // Searches for a part of the text, so a test can name the reason it cares about without
    // repeating the whole message.
    bool Logged(const std::string& part) const {
        for (const engine::LogEntry& entry : engine::Log().Captured()) {
            if (entry.Text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    double _now = 0.0;
    Timeline::Clock Clock() {
        // The lambda reads the member each time it is called, so assigning _now moves the time of
        // services that already exist.
        return [this] { return _now; };
    }
    fs::path _folder;
    Outbox _outbox;
    ServiceSettings _settings;
};

TEST_F(ServicesTest, AnalyticsServiceTakesEventsOnlyAfterItsCheckAndInItsOwnTypes) {
    AnalyticsService service(_outbox, Clock(), _settings);
    std::vector<DependencyStatus> reported;
    EXPECT_FALSE(service.LogEvent("early"));
    // The check is asked for twice, by callback and by task. One waiting period answers both, and
    // the callback runs a single time.
    service.CheckAndFixDependencies([&](DependencyStatus status) { reported.push_back(status); });
    engine::Task<DependencyStatus> task = service.CheckAndFixDependenciesAsync();
    _now = 0.9;
    service.Tick();
    EXPECT_FALSE(service.IsReady());
    EXPECT_FALSE(task.IsCompleted());
    // The delay is 1.0, and ready means that this time is reached, not passed: 0.9 is too early
    // and exactly 1.0 is enough.
    _now = 1.0;
    service.Tick();
    EXPECT_TRUE(service.IsReady());
    ASSERT_TRUE(task.IsSucceeded());
    EXPECT_EQ(task.Result(), DependencyStatus::Available);
    EXPECT_EQ(reported, std::vector<DependencyStatus>{DependencyStatus::Available});

    EXPECT_TRUE(service.LogEvent(AnalyticsService::EventLogin));
    EXPECT_TRUE(service.LogEvent("level_end", "level", 9));
    EXPECT_TRUE(service.LogEvent("ratio", "value", 0.25));
    EXPECT_TRUE(service.LogEvent("named", "who", "player one"));
    // Two parameters do not come through unchanged, though the event is accepted: the bool is left
    // out of the stored row, and the text of 150 characters is cut to 100.
    EXPECT_TRUE(
        service.LogEvent("reward_type_impression", ParameterList{{"reward_name", std::string("250Gem")},
                                                                 {"revenue", -1.0},
                                                                 {"small", 0.5f},
                                                                 {"count", std::int32_t{3}},
                                                                 {"flag", true},
                                                                 {"long", std::string(150, 'x')}}));
    EXPECT_FALSE(service.LogEvent("9lives"));
    EXPECT_FALSE(service.LogEvent("has space"));
    // The event name is fine here, but one bad parameter name refuses the whole event instead of
    // dropping that parameter.
    EXPECT_FALSE(service.LogEvent("ok_name", "bad-name", std::int64_t{1}));
    EXPECT_TRUE(Logged("event name \"9lives\" does not start with a letter"));
    EXPECT_TRUE(Logged("parameter name \"bad-name\" has a character other than a letter"));
    // Five rows for five accepted events: the early one and the three with bad names have left
    // nothing behind.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{
                  "analytics login {}", R"(analytics level_end {"level":9})",
                  R"(analytics ratio {"value":0.25})", R"(analytics named {"who":"player one"})",
                  R"(analytics reward_type_impression {"reward_name":"250Gem","revenue":-1.0,"small":0.5,)"
                  R"("count":3,"long":")" +
                      std::string(100, 'x') + "\"}"}));
}

TEST_F(ServicesTest, AnUnavailableAnalyticsServiceRecordsNothing) {
    _settings.AnalyticsAvailable = false;
    AnalyticsService service(_outbox, Clock(), _settings);
    engine::Task<DependencyStatus> task = service.CheckAndFixDependenciesAsync();
    _now = 5.0;
    service.Tick();
    // The task succeeds because the check ran to its end. Whether the service can be used is in
    // the result, so a caller has to look at both.
    ASSERT_TRUE(task.IsSucceeded());
    EXPECT_EQ(task.Result(), DependencyStatus::UnavailableMissing);
    EXPECT_FALSE(service.IsReady());
    // The delay is long over at 5.0, so the refusal comes from the missing service and not from
    // waiting.
    EXPECT_FALSE(service.LogEvent("level_start", "level", std::int64_t{1}));
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ServicesTest, SocialSdkCompletesItsInitOnceAndKeepsTheValueToSum) {
    SocialSdk social(_outbox, Clock(), _settings);
    int completions = 0;
    EXPECT_FALSE(social.LogAppEvent("LevelStarted"));
    social.Init([&] { ++completions; });
    social.Init([&] { ++completions; });
    _now = 0.4;
    social.Tick();
    EXPECT_FALSE(social.IsInitialized());
    _now = 0.5;
    social.Tick();
    EXPECT_TRUE(social.IsInitialized());
    // Init was called twice before the SDK was ready. Both callbacks run, once each, when the one
    // start completes.
    EXPECT_EQ(completions, 2);
    social.ActivateApp();
    // ActivateApp raises this count and stores no row: the activation row expected below comes
    // from the explicit LogAppEvent.
    EXPECT_EQ(social.ActivationCount(), 1);

    EXPECT_TRUE(social.LogAppEvent("fb_mobile_activate_app"));
    // The value to sum is stored among the parameters as "_valueToSum", after the caller's own. An
    // event without one, like the next, gets no such key.
    EXPECT_TRUE(social.LogAppEvent("interstitial_click", 1.0f, {{"level", std::int32_t{3}}}));
    EXPECT_TRUE(
        social.LogAppEvent("LevelFailed", std::nullopt,
                           {{"level", std::int32_t{3}}, {"reason", std::string("retry")}, {"ok", true}}));
    // A name of 41 characters is too long, and the next one has a character that is not allowed;
    // neither leaves a row.
    EXPECT_FALSE(social.LogAppEvent(std::string(41, 'a')));
    EXPECT_FALSE(social.LogAppEvent("semi;colon"));
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"social fb_mobile_activate_app {}",
                                        R"(social interstitial_click {"level":3,"_valueToSum":1.0})",
                                        R"(social LevelFailed {"level":3,"reason":"retry","ok":true})"}));
}

TEST_F(ServicesTest, GameAnalyticsHoldsEventsUntilReadyAndWritesProgressionsForTheFunnel) {
    GameAnalyticsSdk sdk(_outbox, Clock(), _settings);
    EXPECT_FALSE(sdk.NewDesignEvent("before_initialize"));
    sdk.Initialize();
    // True means accepted, not stored: from Initialize until the SDK is ready, events are held
    // inside it.
    EXPECT_TRUE(sdk.NewProgressionEvent(ProgressionStatus::Start, "4"));
    EXPECT_TRUE(sdk.NewDesignEvent("WinRewardClaim:Gift_Gem500"));
    _now = 0.1;
    sdk.Tick();
    // Rows flushes the outbox first, so an empty list shows that the events have not even reached
    // its queue.
    EXPECT_TRUE(Rows().empty()) << "nothing goes out before the SDK is ready";
    _now = 0.25;
    sdk.Tick();
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_TRUE(sdk.NewProgressionEvent(ProgressionStatus::Complete, "4"));
    EXPECT_TRUE(sdk.NewProgressionEvent(ProgressionStatus::Fail, "5"));
    EXPECT_TRUE(sdk.NewDesignEvent("banner_click", 2.5f));
    EXPECT_FALSE(sdk.NewDesignEvent(""));
    // The two held events come first and in the order they were made, ahead of those sent after
    // the SDK became ready.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          R"(game_analytics Start:4 {"status":"Start","progression01":"4"})",
                          "game_analytics WinRewardClaim:Gift_Gem500 {}",
                          R"(game_analytics Complete:4 {"status":"Complete","progression01":"4"})",
                          R"(game_analytics Fail:5 {"status":"Fail","progression01":"5"})",
                          R"(game_analytics banner_click {"value":2.5})"}));
    // The start value of -1 makes the later check for 0 prove that Funnel has set the count.
    int skipped = -1;
    std::string error;
    auto reader = OutboxReader::Open(_folder / Outbox::FileName, &error);
    ASSERT_TRUE(reader) << error;
    const std::vector<FunnelRow> funnel = reader->Funnel(&skipped);
    ASSERT_EQ(funnel.size(), 2u);
    EXPECT_EQ(funnel[0].Level, "4");
    EXPECT_EQ(funnel[0].Starts, 1);
    EXPECT_EQ(funnel[0].Passes, 1);
    // Level 5 was failed without a start being recorded and still gets its own funnel row.
    EXPECT_EQ(funnel[1].Fails, 1);
    EXPECT_EQ(skipped, 0);
}

TEST(ServiceSettingsTest, DelaysAndAvailabilityComeFromTheSettings) {
    engine::BuildSettings settings;
    settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    engine::Log().SetEcho(false);
    ASSERT_TRUE(settings.LoadText(R"({"AnalyticsReadyDelay": "3", "AnalyticsAvailable": "0",
                                      "SocialSdkReadyDelay": "-1"})",
                                  "s.json"));
    settings.SetOverride("GameAnalyticsReadyDelay", "0.75");
    const ServiceSettings read = ReadServiceSettings(settings, "s.json");
    engine::Log().SetEcho(true);
    EXPECT_DOUBLE_EQ(read.AnalyticsReadyDelay, 3.0);
    EXPECT_FALSE(read.AnalyticsAvailable);
    // -1 is outside 0 to 600, so the field keeps the default of a freshly built ServiceSettings
    // and the reason goes into Errors.
    EXPECT_DOUBLE_EQ(read.SocialReadyDelay, ServiceSettings{}.SocialReadyDelay);
    EXPECT_DOUBLE_EQ(read.GameAnalyticsReadyDelay, 0.75);
    EXPECT_EQ(read.Errors, std::vector<std::string>{
                               "s.json: setting \"SocialSdkReadyDelay\" must lie from 0 to 600; using 0.5"});
}

}  // namespace
}  // namespace sdk::analytics
