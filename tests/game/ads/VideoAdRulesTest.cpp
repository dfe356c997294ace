/*
 * Checks when the interstitial rules allow or refuse an ad, and the exact debug lines they write
 * while deciding. Each test owns a world whose log is captured and a clock that moves only when
 * the test assigns it, so no real time passes. The rules are built against that world's
 * preferences, where a first-launch marker separates the first run from later ones. Single tests
 * cover the first run, the change to later runs, the reset after an interstitial and the text
 * form; a table of cases covers the paced decisions.
 */
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/ads/VideoAdRules.h"
#include "game/framework/Log.h"

namespace {

using engine::World;
using zolvane::VideoAdRules;

// A world with captured debug lines and a clock the test sets.
struct Pacing {
    World world;
    // Read through the clock on each call, so assigning it moves time for rules already built.
    float now = 0.0f;

    Pacing() {
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        Kestro::Log::SetIsDebug(true);
    }
    // Rules built as the ad controller builds them; `installedBefore` puts the first-launch marker
    // in place as an earlier run would have.
    VideoAdRules Make(bool installedBefore) {
        // The marker has to be in place before the constructor runs: the rules settle there
        // whether this is a first run, and leave the marker behind themselves.
        if (installedBefore) {
            world.GetPreferences().SetInt(VideoAdRules::FirstLaunchKey, 1);
        }
        VideoAdRules rules;
        // The clock keeps a pointer to this object, so the Pacing must outlive the rules and stay
        // where it is. The tests declare it first, and it is therefore destroyed last.
        rules.SetClock([this] { return now; });
        return rules;
    }
    // The debug lines under the rules' tag, without their time stamps.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        const std::string marker = std::string("] [") + VideoAdRules::Tag + "] ";
        for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
            // The search includes the closing bracket before the tag, so only text after the full
            // marker is kept and whatever the logger puts in front is dropped.
            const auto at = entry.Text.find(marker);
            if (at != std::string::npos) {
                lines.push_back(entry.Text.substr(at + marker.size()));
            }
        }
        // Clearing makes each call return only what was logged since the one before, so a test can
        // check one decision at a time.
        world.GetLogger().ClearCaptured();
        return lines;
    }
};

TEST(VideoAdRulesTest, FirstRunWaitsForTheStartupDelayOnly) {
    Pacing run;
    VideoAdRules rules = run.Make(false);
    EXPECT_FALSE(rules.IsEverInterstitialDisplayed());
    EXPECT_TRUE(run.world.GetPreferences().HasKey(VideoAdRules::FirstLaunchKey));
    // Every value apart, so that a rule reading another's value shows: the very first interstitial
    // waits for the first delay (25), not the later runs' start-up delay (60) nor the intervals.
    rules.SetRules({.InterstitialInterval = 40,
                    .RewardedInterval = 35,
                    .InterstitialGameCount = 1000,
                    .SessionFirstInterstitialDelay = 60,
                    .FirstInterstitialDelay = 25,
                    .LevelDelay = 5});
    // A rewarded video at time 0 would hold a paced interstitial back until 35; the first phase
    // must not look at it.
    rules.OnRewardedWatched();

    run.now = 20.0f;
    EXPECT_FALSE(rules.ShouldShowInterstitial(0));
    EXPECT_EQ(run.Lines(),
              std::vector<std::string>{"Interstitial rejected. Time: 20s before first interstitial)."});

    // Level 0 is below the level delay and a rewarded video just ended: neither applies yet.
    run.now = 26.0f;
    rules.OnRewardedWatched();
    // At 26 only the first delay of 25 has passed. The interval of 40, the session delay of 60,
    // the level delay of 5 and a rewarded gap of 0 out of 35 would each refuse if they were
    // consulted.
    EXPECT_TRUE(rules.ShouldShowInterstitial(0));
    EXPECT_EQ(run.Lines(), std::vector<std::string>{"Interstitial allowed. Time: 26s"});
}

TEST(VideoAdRulesTest, ALaterRunStartsPacedWithoutAnyInterstitialShown) {
    Pacing run;
    { VideoAdRules first = run.Make(false); }
    // Again without planting the marker, so the later-run state can come only from what the first
    // rules stored in the shared preferences.
    VideoAdRules second = run.Make(false);
    EXPECT_TRUE(second.IsEverInterstitialDisplayed());
}

TEST(VideoAdRulesTest, WatchingAnInterstitialEndsTheFirstPhaseAndResetsTheGameCount) {
    Pacing run;
    VideoAdRules rules = run.Make(false);
    // Two games are counted first, so the zero below proves a reset and not a count that never
    // moved.
    rules.GameEnded();
    rules.GameEnded();
    run.now = 45.5f;
    rules.OnInterstitialWatched();
    EXPECT_TRUE(rules.IsEverInterstitialDisplayed());
    EXPECT_EQ(rules.GameCountFromInterstitial(), 0);
    EXPECT_FLOAT_EQ(rules.LastInterstitialTime(), 45.5f);
}

// One row of the table: the settings, the history to replay, the moment of the question and the
// expected answer. Rows are filled by position, so swapping two neighbouring ints still compiles
// and silently tests something else.
struct PacedCase {
    const char* Name;
    // SetRules arguments: interval, after rewarded, game count, session first delay, level delay.
    int Interval, RewardedGap, GameCount, SessionDelay, LevelDelay;
    int Level;
    int GamesPlayed;
    // Clock times of the last interstitial and rewarded video; nullopt: none this run.
    std::optional<float> InterstitialAt, RewardedAt;
    float Now;
    bool Allowed;
    std::vector<std::string> Lines;
};

// GoogleTest finds this by argument lookup and prints the case name on failure instead of the raw
// bytes of the struct.
void PrintTo(const PacedCase& c, std::ostream* out) {
    *out << c.Name;
}

class PacedRulesTest : public ::testing::TestWithParam<PacedCase> {};

TEST_P(PacedRulesTest, DecidesWithTheExactLines) {
    const PacedCase& c = GetParam();
    Pacing run;
    VideoAdRules rules = run.Make(true);
    // The first-interstitial delay is far from every case's values: a later run must not read it.
    rules.SetRules({.InterstitialInterval = c.Interval,
                    .RewardedInterval = c.RewardedGap,
                    .InterstitialGameCount = c.GameCount,
                    .SessionFirstInterstitialDelay = c.SessionDelay,
                    .FirstInterstitialDelay = 999,
                    .LevelDelay = c.LevelDelay});
    if (c.InterstitialAt) {
        run.now = *c.InterstitialAt;
        rules.OnInterstitialWatched();
    }
    if (c.RewardedAt) {
        run.now = *c.RewardedAt;
        rules.OnRewardedWatched();
    }
    // Games are played after the interstitial is replayed, because watching one sets the count
    // back to zero; the other way round, GameCountBeatsTheTime would reach the decision with 0
    // games instead of 2.
    for (int i = 0; i < c.GamesPlayed; ++i) {
        rules.GameEnded();
    }
    run.now = c.Now;
    // Drops whatever the replayed history logged, so the comparison below sees the decision's
    // lines alone.
    run.Lines();
    EXPECT_EQ(rules.ShouldShowInterstitial(c.Level), c.Allowed);
    EXPECT_EQ(run.Lines(), c.Lines);
}

// Each refusing row is meant to fail on one rule. RewardedGapHoldsItBack has 100 - 60 = 40 since
// the interstitial, enough for 30, but only 100 - 80 = 20 since the rewarded video.
// GameCountBeatsTheTime is allowed just 5 seconds after an interstitial because 2 games meet the
// count of 2. NewRunCountsFromBeforeStart sits on the edge: 29 - (-1) = 30 equals the interval and
// passes. The closing lambda turns names into test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacedRulesTest,
    ::testing::Values(
        PacedCase{"LevelBelowTheLevelDelay",
                  30,
                  30,
                  2,
                  0,
                  3,
                  2,
                  5,
                  0.0f,
                  std::nullopt,
                  500.0f,
                  false,
                  {"Interstitial not allowed. Need to pass level 3 to show ads."}},
        PacedCase{"BeforeTheSessionDelay",
                  30,
                  30,
                  1000,
                  30,
                  0,
                  4,
                  0,
                  std::nullopt,
                  std::nullopt,
                  12.0f,
                  false,
                  {"Interstitial not allowed. Session's first interstitial delay is not passed. 30"}},
        PacedCase{"RewardedGapHoldsItBack",
                  30,
                  30,
                  1000,
                  0,
                  0,
                  4,
                  2,
                  60.0f,
                  80.0f,
                  100.0f,
                  false,
                  {"Till Last interstitial time: 40", "Interstitial rejected."}},
        PacedCase{"InterstitialGapHoldsItBack",
                  30,
                  30,
                  1000,
                  0,
                  0,
                  4,
                  0,
                  90.0f,
                  std::nullopt,
                  100.0f,
                  false,
                  {"Till Last interstitial time: 10", "Interstitial rejected."}},
        PacedCase{"GameCountBeatsTheTime",
                  30,
                  30,
                  2,
                  0,
                  0,
                  4,
                  2,
                  95.0f,
                  std::nullopt,
                  100.0f,
                  true,
                  {"Interstitial allowed: Played 2 games, more than 2"}},
        PacedCase{"BothGapsPassed",
                  30,
                  30,
                  1000,
                  0,
                  0,
                  4,
                  1,
                  60.0f,
                  62.5f,
                  100.0f,
                  true,
                  {"Till Last interstitial time: 40", "Interstitial allowed: Time: 60, RewardedTime: 62.5"}},
        // In a new run both times are -1, so the gaps count from before the app started.
        PacedCase{"NewRunCountsFromBeforeStart",
                  30,
                  30,
                  1000,
                  20,
                  0,
                  0,
                  0,
                  std::nullopt,
                  std::nullopt,
                  29.0f,
                  true,
                  {"Till Last interstitial time: 30", "Interstitial allowed: Time: -1, RewardedTime: -1"}}),
    [](const ::testing::TestParamInfo<PacedCase>& param) { return std::string(param.param.Name); });

TEST(VideoAdRulesTest, TextFormShowsIntervalRewardedGapGameCountAndSessionDelay) {
    Pacing run;
    VideoAdRules rules = run.Make(true);
    // Pins the defaults in force before any SetRules call; changing one of these four breaks this
    // line.
    EXPECT_EQ(rules.ToString(), "30 30 1000 0");
    rules.SetRules({.InterstitialInterval = 45,
                    .RewardedInterval = 20,
                    .InterstitialGameCount = 3,
                    .SessionFirstInterstitialDelay = 60,
                    .FirstInterstitialDelay = 25,
                    .LevelDelay = 2});
    EXPECT_EQ(rules.ToString(), "45 20 3 60");
}

}  // namespace
