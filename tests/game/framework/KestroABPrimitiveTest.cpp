/*
 * Checks the simple A/B component, which stores one integer group per test name in the preferences
 * and keeps typed values in memory. The fixture supplies a world with its store, generator and
 * captured log, and replaces the component's event callback with one that records into a vector.
 * Tests arrange the stored state, call the component, and compare the returned group with the
 * store, the events and the log. In the store -2 means undecided, -1 left out, and 0 and 1 are
 * groups A and B.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/framework/KestroABPrimitive.h"

namespace {

using Kestro::KestroABPrimitive;

struct Logged {
    std::string Name;
    std::string Key;
    sdk::analytics::ParamValue Value;
};

// The component is never handed the world, yet it reads and writes that world's preferences.
// Members are built in declaration order and destroyed in reverse, so _world exists before _ab and
// outlives it.
class KestroABPrimitiveTest : public ::testing::Test {
protected:
    KestroABPrimitiveTest() {
        _world.GetLogger().SetEcho(false);
        _world.GetLogger().SetCapture(true);
        _ab.LogEvent = [this](const std::string& name, const std::string& key,
                              sdk::analytics::ParamValue value) {
            _events.push_back({name, key, value});
        };
    }

    std::vector<std::string> Lines(engine::LogLevel level = engine::LogLevel::Info) {
        std::vector<std::string> lines;
        for (const auto& entry : _world.GetLogger().Captured()) {
            // Matches one exact level, not that level and above, so errors do not appear among the
            // Info lines.
            if (entry.Level == level) {
                lines.push_back(entry.Text);
            }
        }
        return lines;
    }

    engine::World _world;
    KestroABPrimitive _ab;
    std::vector<Logged> _events;
};

TEST_F(KestroABPrimitiveTest, NewPlayersDrawOnceAndAreReportedOnce) {
    // Several seeds, so that both sides are drawn.
    std::vector<int> drawn;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // 0 and 3 are the two ends of the range that may enter; level 4 is left out in the next
        // test.
        for (const int level : {0, 3}) {
            // Each round must look like a new player. A group left in the store would be read back
            // instead of drawn, and old lines or events would spoil the exact counts below.
            _world.GetPreferences().DeleteAll();
            _world.GetRandom().Seed(seed);
            _world.GetLogger().ClearCaptured();
            _events.clear();
            const int group = _ab.CalculateAbGroup("rr_test", level, 2);
            ASSERT_TRUE(group == 0 || group == 1) << group;
            drawn.push_back(group);
            const std::string letter = group == 0 ? "A" : "B";
            // -9 is no group or state used here, so a missing key cannot pass as a stored result.
            EXPECT_EQ(_world.GetPreferences().GetInt("rr_test", -9), group);
            ASSERT_EQ(_events.size(), 1u);
            EXPECT_EQ(_events[0].Name, "ABTestEnter");
            EXPECT_EQ(_events[0].Key, "rr_test");
            EXPECT_EQ(_events[0].Value, sdk::analytics::ParamValue(letter));
            EXPECT_EQ(Lines(), (std::vector<std::string>{
                                   "Calculating ab for: rr_test : -2",
                                   "[Ab] [rr_test] Wasn't included in test, now picked side: " + letter + ".",
                               }));

            _world.GetLogger().ClearCaptured();
            // The second call finds the stored group: it logs that group instead of -2, draws
            // nothing and adds no event.
            EXPECT_EQ(_ab.CalculateAbGroup("rr_test", level, 2), group);
            EXPECT_EQ(_events.size(), 1u);
            EXPECT_EQ(Lines(),
                      std::vector<std::string>{"Calculating ab for: rr_test : " + std::to_string(group)});
        }
    }
    // Without both sides in the sample, a draw that gave the same group each time would still pass
    // the loop.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1), drawn.end());
}

TEST_F(KestroABPrimitiveTest, PlayersPastLevelThreeAreLeftOutWithoutAnEvent) {
    EXPECT_EQ(_ab.CalculateAbGroup("rr_test", 4, 2), -1);
    EXPECT_EQ(_world.GetPreferences().GetInt("rr_test", -9), -1);
    EXPECT_TRUE(_events.empty());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Calculating ab for: rr_test : -2",
                                                 "[Ab] [rr_test] Not a new user. Not including any ab."}));
    // Left out for good, even once the level would allow it.
    EXPECT_EQ(_ab.CalculateAbGroup("rr_test", 0, 2), -1);
    EXPECT_TRUE(_events.empty());
}

TEST_F(KestroABPrimitiveTest, RolledOutValueStandsInForUndecidedAndLeftOut) {
    struct Case {
        bool Stored;
        int Group;
        int Expected;
    };
    // Nothing stored, -2 and -1 all give the fallback 7. Groups 0 and 1 pass through, and so does
    // -3, so the rule is not simply "any negative value".
    const Case cases[] = {{false, 0, 7}, {true, -2, 7}, {true, -1, 7},
                          {true, 0, 0},  {true, 1, 1},  {true, -3, -3}};
    for (const Case& c : cases) {
        _world.GetPreferences().DeleteAll();
        if (c.Stored) {
            _world.GetPreferences().SetInt("rr_test", c.Group);
        }
        EXPECT_EQ(_ab.CalculateRolledOutAb("rr_test", 7), c.Expected) << c.Stored << " " << c.Group;
    }
}

TEST_F(KestroABPrimitiveTest, OfflineEarningsTestSetsItsValueAndLogsIt) {
    // A stored 1 is a decided group B, so the calls below read it back without a draw and the
    // event list stays empty.
    _world.GetPreferences().SetInt("rr_20190915_offline_earnings", 1);
    _ab.Init(0);
    _ab.CalcOfflineEarningsAb(0);
    EXPECT_EQ(_ab.GetInt("offline_earnings"), 1);
    EXPECT_EQ(_ab.CurrentTests(), std::vector<std::string>{"rr_20190915_offline_earnings offline_earnings"});
    _ab.Log();
    // "offline" is enough to find the test by part of its name. The new group 0 goes to the store,
    // and the log line says a restart is needed for it to take effect.
    _ab.SetAbWithPartialKey("offline", 0);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "Calculating ab for: rr_20190915_offline_earnings : 1",
                  "User in ab: rr_20190915_offline_earnings. Group: 1",
                  "-------------",
                  "[Ab] Test name: rr_20190915_offline_earnings => Group: B",
                  "[Ab] key: offline_earnings,  value: 1",
                  "[Ab]  test name: rr_20190915_offline_earnings to value 0. Kill the game to see the "
                  "effect.",
              }));
    EXPECT_EQ(_world.GetPreferences().GetInt("rr_20190915_offline_earnings"), 0);
    EXPECT_TRUE(_events.empty());

    // A player who is not included reads -1.
    KestroABPrimitive late;
    // Clearing the store makes the player undecided again; level 10 is past the limit of 3, so the
    // test's value becomes -1.
    _world.GetPreferences().DeleteAll();
    late.CalcOfflineEarningsAb(10);
    EXPECT_EQ(late.GetInt("offline_earnings"), -1);
}

TEST_F(KestroABPrimitiveTest, GettersReadOnlyTheirOwnType) {
    _ab.SetAbValue("flag", true);
    _ab.SetAbValue("text", std::string("on"));
    _ab.SetAbValue("count", 3);
    EXPECT_TRUE(_ab.GetBool("flag"));
    EXPECT_FALSE(_ab.GetBool("count"));
    EXPECT_FALSE(_ab.GetBool("absent"));
    EXPECT_EQ(_ab.GetString("text"), "on");
    EXPECT_EQ(_ab.GetString("flag"), std::nullopt);
    EXPECT_EQ(_ab.GetInt("count"), 3);
    EXPECT_EQ(_ab.GetInt("absent"), 0);
    // Up to here a missing key, or a bool or string read of another type, gave a fallback without
    // an error. Below, each of the three numeric getters meets a value of another type and logs
    // one error.
    EXPECT_TRUE(Lines(engine::LogLevel::Error).empty());
    EXPECT_EQ(_ab.GetInt("flag"), 0);
    EXPECT_EQ(_ab.GetLong("count"), 0);
    EXPECT_EQ(_ab.GetFloat("text"), 0.0f);
    EXPECT_EQ(Lines(engine::LogLevel::Error).size(), 3u);
}

}  // namespace
