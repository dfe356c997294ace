/*
 * Tests the analytics hub from the game's calls down to the rows that three services write to an
 * outbox. Hub, the fixture class, builds a world, an outbox in a folder of its own and the
 * services, all timed by the world's clock. A test sets preferences and the level, calls Start,
 * lets time pass with Run, raises events through the static Analytics functions and reads the rows
 * back by service and name. Whether an event is raised before or after the services are ready
 * matters: early ones are queued or lost.
 */
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/ads/Analytics.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/KestroFirebase.h"
#include "game/framework/KestroServices.h"
#include "sdk/analytics/AnalyticsSdkHost.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/GameAnalyticsSdk.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/analytics/SocialSdk.h"

namespace {

namespace fs = std::filesystem;
using sdk::analytics::OutboxRow;
using zolvane::Analytics;

// Takes the year and month as people write them and converts to the offsets of std::tm: Day(2026,
// 12, 24) stores 126 and 11. Fields not set here stay zero, the weekday and day of the year among
// them.
std::tm Day(int year, int month, int day, int hour = 12) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return t;
}

// The hub over the real service stand-ins, writing to an outbox in a folder of its own; the
// services run on the world's real clock (ready after 1 s, 0.5 s and 0.2 s).
class Hub {
public:
    explicit Hub(std::tm today = Day(2026, 12, 24)) {
        // The process id keeps test processes that run side by side apart, and the counter
        // separates the hubs within one process.
        static int counter = 0;
        _folder = fs::temp_directory_path() /
                  ("zolvane-analytics-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // A process id can come round again, so rows left by an earlier run must go before they
        // are counted here.
        fs::remove_all(_folder);
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        // The date is captured by value because the clock outlives this constructor. It is set
        // through a static function, which is why the destructor has to undo it.
        Analytics::SetLocalClock([today] { return today; });
        outbox.Open(_folder);
        // The clock holds this object's address, so a Hub must stay where it was built.
        auto clock = [this] { return world.GetClock().RealTime(); };
        service = std::make_unique<sdk::analytics::AnalyticsService>(outbox, clock, settings);
        social = std::make_unique<sdk::analytics::SocialSdk>(outbox, clock, settings);
        gameAnalytics = std::make_unique<sdk::analytics::GameAnalyticsSdk>(outbox, clock, settings);
    }
    ~Hub() {
        Analytics::SetLocalClock({});
        // With an error code the removal does not throw on a file system failure, which would be
        // fatal inside a destructor.
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    // The hub's object as the boot scene makes it, with the analytics service started by its
    // boot step, then the game-scene Init.
    void Start() {
        // Has to come before the boot step on the next line, which starts the service.
        Kestro::KestroServices::Of(world).Analytics = service.get();
        (void)engine::GameObject::Create("KestroFirebase")->AddComponent<Kestro::KestroFirebase>()->Init();
        engine::GameObject* object = engine::GameObject::Create("Analytics");
        object->AddComponent<sdk::analytics::AnalyticsSdkHost>()->SetServices(service.get(), social.get(),
                                                                              gameAnalytics.get(), &outbox);
        hub = object->AddComponent<Analytics>();
        hub->SetServices({social.get(), gameAnalytics.get()});
        // Gives the new components a frame before Init, as happens between the boot scene and the
        // game scene.
        world.Step();
        hub->Init();
    }
    // A game manager whose stored level is `level`: the level the hub reports with its events,
    // rather than its fallback of 0 with no manager.
    void ManagerAtLevel(int level) {
        // Stored before the manager is created, so that the level is there from its first moment.
        world.GetPreferences().SetInt(zolvane::LevelManager::LevelKey, level);
        (void)engine::GameObject::Create("GameManager")->AddComponent<zolvane::GameManager>();
    }
    // Follows the world's clock instead of counting steps, so the last step may go slightly past
    // the requested time.
    void Run(float seconds) {
        const double until = world.GetClock().RealTime() + seconds;
        while (world.GetClock().RealTime() < until) {
            world.Step(0.1f);
        }
    }
    // Opens the outbox file afresh on each call, so the tests see what was really written. Names
    // must match in full. If the file cannot be opened the test fails and the result is empty; an
    // EXPECT is used because an ASSERT cannot return from a function with a result.
    std::vector<OutboxRow> Rows(std::string_view serviceName, const std::string& name) {
        std::string error;
        auto reader = sdk::analytics::OutboxReader::Open(outbox.File(), &error);
        EXPECT_TRUE(reader) << error;
        std::vector<OutboxRow> rows;
        if (reader) {
            for (OutboxRow& row : reader->Last(100000, serviceName)) {
                if (row.Name == name) {
                    rows.push_back(std::move(row));
                }
            }
        }
        return rows;
    }
    // Expects exactly one row. With none it returns a null value, so the caller's comparison fails
    // too instead of reading from an empty list.
    nlohmann::json OnlyParameters(std::string_view serviceName, const std::string& name) {
        const std::vector<OutboxRow> rows = Rows(serviceName, name);
        EXPECT_EQ(rows.size(), 1u) << name;
        return rows.empty() ? nlohmann::json() : nlohmann::json::parse(rows.front().Parameters);
    }

    // The order of these members counts: they are destroyed from the bottom up, so the services go
    // before the outbox, the settings and the world whose clock they read.
    engine::World world;
    sdk::analytics::ServiceSettings settings;
    sdk::analytics::Outbox outbox;
    std::unique_ptr<sdk::analytics::AnalyticsService> service;
    std::unique_ptr<sdk::analytics::SocialSdk> social;
    std::unique_ptr<sdk::analytics::GameAnalyticsSdk> gameAnalytics;
    Analytics* hub = nullptr;

private:
    fs::path _folder;
};

struct RetentionCase {
    const char* Name;
    int StoredFirstDay;  // -1: first run
    // As above, -1 leaves the preference unset.
    int StoredDiff;
    std::tm Today;
    const char* Event;  // null: none
    int FirstDayAfter;
    int DiffAfter;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const RetentionCase& c, std::ostream* out) {
    *out << c.Name;
}

class RetentionTest : public ::testing::TestWithParam<RetentionCase> {};

// 2026-12-24 is day 2914 after 1 January 2019.
TEST_P(RetentionTest, SendsTheDayEventOnceOnDaysOneToThree) {
    const RetentionCase& c = GetParam();
    Hub run(c.Today);
    engine::Preferences& prefs = run.world.GetPreferences();
    // A first run must find no key at all, so -1 is not written.
    if (c.StoredFirstDay >= 0) {
        prefs.SetInt("RetentionD", c.StoredFirstDay);
    }
    if (c.StoredDiff >= 0) {
        prefs.SetInt("RetentionDDiff", c.StoredDiff);
    }
    run.Start();
    run.Run(15.0f);
    EXPECT_EQ(prefs.GetInt("RetentionD", -1), c.FirstDayAfter);
    EXPECT_EQ(prefs.GetInt("RetentionDDiff", -1), c.DiffAfter);
    // RetentionD4 is in the list to prove that the events stop after day three. The null check
    // comes first because a std::string cannot be made from a null pointer.
    for (const char* name : {"RetentionD1", "RetentionD2", "RetentionD3", "RetentionD4"}) {
        const bool expected = c.Event && std::string(c.Event) == name;
        // Queued before the services were ready, so it reaches them without the level.
        EXPECT_EQ(run.Rows("analytics", name).size(), expected ? 1u : 0u) << name;
        EXPECT_EQ(run.Rows("social", name).size(), expected ? 1u : 0u) << name;
    }
}

// The day difference is 2914 less the stored first day: 2913 gives 1 and 2911 gives 3, which sends
// RetentionD3 although day two was missed. 2910 gives 4, which is stored without an event. Hours 0
// and 23 show that the time of day does not shift the count, and a difference equal to the stored
// one sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Days, RetentionTest,
    ::testing::Values(RetentionCase{"FirstRun", -1, -1, Day(2026, 12, 24), nullptr, 2914, -1},
                      RetentionCase{"NextDay", 2913, -1, Day(2026, 12, 24, 0), "RetentionD1", 2913, 1},
                      RetentionCase{"SameDayAgain", 2913, 1, Day(2026, 12, 24, 23), nullptr, 2913, 1},
                      RetentionCase{"ThirdDay", 2911, 1, Day(2026, 12, 24), "RetentionD3", 2911, 3},
                      RetentionCase{"FourthDay", 2910, 3, Day(2026, 12, 24), nullptr, 2910, 4}),
    [](const ::testing::TestParamInfo<RetentionCase>& param) { return std::string(param.param.Name); });

TEST(AnalyticsTest, AMilestoneRaisedBeforeTheServicesAreReadyIsSentOnceWithItsLevel) {
    Hub run;
    run.Start();
    Analytics::OnLevelPassed(0);
    // Raised with no step after Start, so the services are not ready yet. A first run queues no
    // retention event, which leaves the milestone alone in the queue.
    EXPECT_EQ(Analytics::QueuedCount(), 1u);
    run.Run(40.0f);
    EXPECT_EQ(Analytics::QueuedCount(), 0u);
    EXPECT_EQ(run.OnlyParameters("analytics", "FirstLevelPassed"), nlohmann::json({{"level", 0}}));
    EXPECT_EQ(run.OnlyParameters("social", "FirstLevelPassed"), nlohmann::json({{"level", 0}}));
    // This service gets the level as part of the event name, after a colon.
    EXPECT_EQ(run.Rows("game_analytics", "FirstLevelPassed:0").size(), 1u);
    // The level-end event itself went while the service was not ready, so the service lost it.
    EXPECT_TRUE(run.Rows("analytics", "level_end").empty());
}

TEST(AnalyticsTest, LevelMilestonesAndTheFifthStartGoOutWithTheLevel) {
    Hub run;
    run.ManagerAtLevel(12);
    run.Start();
    // Goes past the slowest service's one second, so the events below are sent and not lost.
    run.Run(2.0f);
    // Ten starts and passes, for levels 0 to 9. Level10Passed is still expected, so the milestone
    // names count levels from one.
    for (int level = 0; level < 10; ++level) {
        Analytics::OnLevelStarted(level);
        Analytics::OnLevelPassed(level);
    }
    run.Run(0.2f);
    // The 12 comes from the game manager, not from the level passed in the loop, which never goes
    // above 9.
    EXPECT_EQ(run.OnlyParameters("analytics", "LevelStartCount5"), nlohmann::json({{"level", 12}}));
    EXPECT_EQ(
        run.Rows("analytics", "LevelStartCount4").size() + run.Rows("analytics", "LevelStartCount6").size(),
        0u);
    EXPECT_EQ(run.Rows("analytics", "level_start").size(), 10u);
    EXPECT_EQ(run.Rows("social", "fb_mobile_level_achieved").size(), 10u);
    for (const char* name :
         {"FirstLevelPassed", "ThirdLevelPassed", "Level5Passed", "Level7Passed", "Level10Passed"}) {
        EXPECT_EQ(run.Rows("analytics", name).size(), 1u) << name;
    }
    EXPECT_EQ(run.Rows("game_analytics", "Complete:8").size(), 1u);
    EXPECT_EQ(run.world.GetPreferences().GetInt("LevelStartCount"), 10);
}

TEST(AnalyticsTest, ImpressionsReportMissingRevenueAndNamesAndCountRewardedOnes) {
    Hub run;
    run.ManagerAtLevel(12);
    run.Start();
    run.Run(2.0f);
    // Empty impression data: the revenue is then reported as -1 and each missing name as the word
    // empty.
    Analytics::OnInterstitialShown({});
    // Four views, one more than the last count expected to send an event, so the check for
    // RewardedCount4 has something to catch.
    for (int i = 0; i < 4; ++i) {
        Analytics::OnRewardedVideoShown("250Gem", {0.0125, "net", "exact", std::nullopt});
    }
    run.Run(0.2f);
    EXPECT_EQ(
        run.OnlyParameters("analytics", "interstitial_impression"),
        nlohmann::json::parse(
            R"({"revenue":-1.0,"network_name":"empty","precision":"empty","ad_group_name":"empty","level":12})"));
    const std::vector<OutboxRow> rewarded = run.Rows("analytics", "reward_type_impression");
    ASSERT_EQ(rewarded.size(), 4u);
    EXPECT_EQ(
        nlohmann::json::parse(rewarded[0].Parameters),
        nlohmann::json::parse(
            R"({"reward_name":"250Gem","revenue":0.0125,"network_name":"net","precision":"exact","ad_group_name":"empty","level":12})"));
    EXPECT_EQ(run.Rows("analytics", "RewardedCount1").size(), 1u);
    EXPECT_EQ(run.Rows("analytics", "RewardedCount3").size(), 1u);
    EXPECT_TRUE(run.Rows("analytics", "RewardedCount4").empty());
    const std::vector<OutboxRow> social = run.Rows("social", "reward_type_impression");
    ASSERT_EQ(social.size(), 4u);
    // The value to sum is 1 for a view, not its revenue of 0.0125.
    EXPECT_EQ(nlohmann::json::parse(social[0].Parameters)["_valueToSum"], 1.0);
}

TEST(AnalyticsTest, AGiftClaimSendsTheRewardAsItsOnlyParameter) {
    Hub run;
    run.Start();
    run.Run(2.0f);
    // The first two arguments are joined by an underscore. The comparisons below are exact, so
    // they would fail if the 7 or a level were added as a parameter.
    Analytics::OnWinRewardClaim("Gift", "Gem500", 7);
    run.Run(0.2f);
    EXPECT_EQ(run.OnlyParameters("analytics", "WinRewardClaim"), nlohmann::json({{"reward", "Gift_Gem500"}}));
    EXPECT_EQ(run.OnlyParameters("social", "WinRewardClaim"), nlohmann::json({{"reward", "Gift_Gem500"}}));
    EXPECT_EQ(run.Rows("game_analytics", "WinRewardClaim:Gift_Gem500").size(), 1u);
}

TEST(AnalyticsTest, AValueOfAnotherTypeIsLeftOutOfTheServiceEventOnly) {
    // The bool comes first to show that dropping it moves the others up: count lands at index 0 as
    // a 64-bit integer and ratio at 1 as a double.
    zolvane::ParamMap map{{"flag", true}, {"count", 3}, {"ratio", 0.5f}};
    const auto service = Analytics::ToServiceParameters(map);
    ASSERT_EQ(service.size(), 2u);
    EXPECT_EQ(service[0].Name, "count");
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(service[0].Value));
    EXPECT_TRUE(std::holds_alternative<double>(service[1].Value));
    EXPECT_EQ(Analytics::ToAppParameters(map).size(), 3u);
    // The values follow the order in which the map was written, not the alphabet, and the bool is
    // spelled True.
    EXPECT_EQ(Analytics::ToGameAnalyticsString("e", &map), "e:True:3:0.5");
    EXPECT_EQ(Analytics::ToGameAnalyticsString("e", nullptr), "e");
}

}  // namespace
